#!/usr/bin/env bash
# The registered devices in the real status menu: captions exactly as the names are ("&" included,
# never a mnemonic), one check on the current device (name and service); a device named like a
# row chooses the device; "Remove Device" answered Cancel stores nothing; "Add Device" with the
# main window closed opens it on its pairing page.
set -euo pipefail
source "${SNAPQUIL_SOURCE_DIR:?}/tests/support/program.sh"
program_init --shared xdotool python3
source "$(dirname "$0")/tray_checks_lib.sh"

# The devices go into the settings the program stored on its first run: four Sync-mode devices, the
# current one the second "Phone" (another device has its name with another service).
start
program_stop
[ -f "$PROGRAM_DATA/info.txt" ] || fail "the first run stored no info.txt"
python3 "$info_py" servers "$PROGRAM_DATA/info.txt" Phone svc-phone-2 \
  Sound svc-sound "A&B" svc-ab Phone svc-phone-1 Phone svc-phone-2
start
wait_row 10000 0 "Sound"
wait_row 10001 0 "A&B"
wait_row 10002 0 "Phone"
wait_row 10003 1 "Phone"
wait_row 51 1 "Sound"
wait_row 12 0 "Remove Device"
[ "$(awk '$1 == "menu" && $3 ~ /^100[0-9][0-9]$/ && $4 == 1' "$PROGRAM_CTL/state" | grep -c .)" = 1 ] ||
  fail "more than the current device is checked"

# The real menu's "A&B" has no mnemonic: "b" pressed in the open menu chooses nothing.
before=$(shown)
open_menu "$before"
xdotool mousemove 5 2000
sleep 0.3
xdotool key b
sleep 1
[ "$(shown)" -gt "$before" ] || fail "\"b\" chose a row of the open menu"
xdotool key Escape
for _ in $(seq 50); do [ "$(shown)" -le "$before" ] && break; sleep 0.1; done
[ "$(state server)" = "$(hex Phone) $(hex svc-phone-2)" ] || fail "\"b\" changed the device"

# "Remove Device" answered Cancel: nothing removed, nothing stored.
cp "$PROGRAM_DATA/info.txt" "$PROGRAM_WORK/info.before"
info_time=$(mtime "$PROGRAM_DATA/info.txt")
choose_tag 12
sleep 2
cmp -s "$PROGRAM_DATA/info.txt" "$PROGRAM_WORK/info.before" || fail "Remove Device answered Cancel changed info.txt"
[ "$(mtime "$PROGRAM_DATA/info.txt")" = "$info_time" ] || fail "Remove Device answered Cancel rewrote info.txt"
wait_row 10003 1 "Phone"
[ "$(state server)" = "$(hex Phone) $(hex svc-phone-2)" ] || fail "Remove Device answered Cancel changed the device"

# The device "Sound" is a device: it becomes the current one, the sound stays on.
choose_tag 10000
wait_row 10000 1 "Sound"
wait_row 10003 0 "Phone"
wait_row 51 1 "Sound"
[ "$(state server)" = "$(hex Sound) $(hex svc-sound)" ] || fail "the device Sound is not the current one"
[ "$(info server)" = "Sound/svc-sound" ] || fail "info.txt holds the device $(info server)"
[ "$(info sound)" = true ] || fail "choosing the device Sound turned the sound off"

# "Add Device" with the main window closed opens it on the pairing page; the device stays registered
# but is no longer the current one.
[ "$(windows)" = 0 ] || fail "the main window is open already"
choose_opening 11
wait_windows '^Snapquil Vaxil$' 1
for _ in $(seq 50); do [ "$(state page) $(state panel)" = "0 1" ] && break; sleep 0.1; done
[ "$(state page) $(state panel)" = "0 1" ] || fail "the main window shows page $(state page), panel $(state panel)"
[ "$(state server)" = "- -" ] || fail "the current device is still $(state server)"
wait_row 10000 0 "Sound"
program_stop
[ "$(info servers)" = "Sound/svc-sound A&B/svc-ab Phone/svc-phone-1 Phone/svc-phone-2" ] ||
  fail "the registered devices are now $(info servers)"
echo "PASS"
