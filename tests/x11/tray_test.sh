#!/usr/bin/env bash
# The whole program in the test display's tray: the icon docks and shows the link state's picture
# through its mask; a click on it opens the status menu, whose rows, chosen by keys, open and close
# the main window, turn the sound off for good (a restart keeps it) and turn sync off (the icon
# follows); Quit ends the program with status 0 after writing the clip file and then "info.txt".
set -euo pipefail
bin="${SNAPQUIL_BINARY_DIR:?}/bin/SnapquilVaxil"
[ -x "$bin" ] || { echo "FAIL: $bin is not built"; exit 1; }
# shellcheck source=tray_lib.sh
source "$(dirname "$0")/tray_lib.sh"
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no display (the test script starts one with its tray)"; exit 1; }
work=$(mktemp -d)
app=""
TRAY_STATE=$work/ctl/state TRAY_SCRATCH=$work
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -f "$work/log" ] && tail -20 "$work/log"
  [ -f "$work/ctl/state" ] && grep -E '^(tray|menu) ' "$work/ctl/state" | head -40
  exit 1
}
mkdir -m 700 "$work/cfg" "$work/rt"

start() {
  rm -rf "$work/ctl"
  mkdir -m 700 "$work/ctl"
  XDG_CONFIG_HOME="$work/cfg" XDG_RUNTIME_DIR="$work/rt" QT_QPA_PLATFORM=xcb \
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/snapquil-test-bus SNAPQUIL_DIALOG_ANSWER=cancel \
    SNAPQUIL_TEST_CONTROL="$work/ctl" "$bin" >"$work/log" 2>&1 &
  app=$! TRAY_PID=$!
  wait_docked 10 || fail "the icon did not dock in the tray"
}

# First start: sync on, nothing connected.
start
icon_matches status_not_connected_my1 status_not_connected_msk_my1
wait_row 9999 0 "Quit Snapquil Vaxil 1.0"
wait_row 1 0 "Show Snapquil Vaxil Window"

# The window row opens the window, then reads "Hide" and closes it.
choose 1
for _ in $(seq 100); do [ "$(windows)" = 1 ] && break; sleep 0.1; done
[ "$(windows)" = 1 ] || fail "the window row did not open the main window"
wait_row 1 0 "Hide Snapquil Vaxil Window"
choose 1
for _ in $(seq 100); do [ "$(windows)" = 0 ] && break; sleep 0.1; done
[ "$(windows)" = 0 ] || fail "the window row did not close the main window"
wait_row 1 0 "Show Snapquil Vaxil Window"

# Sound off (row 7: window, sync, login, screen shots, add device, mode, sound).
wait_row 51 1 "Sound"
choose 7
wait_row 51 0 "Sound"

# "ScreenShot > Full" (row 4, its first entry) starts the countdown: its window shows, and the
# shot's result window opens when it ends.
before=$(shown)
open_menu "$before"
xdotool mousemove 5 700
sleep 0.3
for _ in 1 2 3 4; do xdotool key Down; sleep 0.05; done
xdotool key Right
sleep 0.3
xdotool key Return
for _ in $(seq 50); do [ "$(shown)" -gt "$before" ] && break; sleep 0.1; done
[ "$(shown)" -gt "$before" ] || fail "no countdown window after ScreenShot > Full"
for _ in $(seq 200); do grep -q '^shot_windows 1$' "$work/ctl/state" && break; sleep 0.1; done
grep -q '^shot_windows 1$' "$work/ctl/state" || fail "the countdown ended in no shot"
kill -TERM "$app"
wait "$app" || fail "the program ended with status $?"
app=""
start

# Sync off: the icon shows the off picture.
choose 2
wait_row 2 0 "Activate Sync"
icon_matches status_highlighted_my1 status_not_connected_msk_my1

# Quit (the last of 11 rows while sync is off and no device is paired).
choose 11
status=0
wait "$app" || status=$?
app=""
[ "$status" = 0 ] || fail "the program ended with status $status"
folder="$work/cfg/Ravelo Utilities/Snapquil"
files_in_order "$folder/clipdata001" "$folder/info.txt" || fail "the clip file was not written before info.txt"

# A restart keeps the sound off.
start
wait_row 51 0 "Sound"
kill -TERM "$app"
wait "$app" || fail "the program ended with status $?"
app=""
echo "PASS"
