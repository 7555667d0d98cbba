#!/usr/bin/env bash
# The tray while paired: two copies in two network namespaces, each on a display of its own with a
# tray host, all sound going to one PulseAudio null sink. Once paired, both icons show the
# connected picture through its mask. Quit, chosen from the App copy's tray menu with its sound on,
# plays "disconnect_m" (its two tones, high then low, recorded from the sink's monitor), withdraws
# its sync and pairing services (as the partner's host browses them), writes the clip file and
# then "info.txt", and ends with status 0. Then "Vaxil Snapquil App" chosen from the Sync copy's
# tray menu saves the App mode and announces its pairing service (no partner in that mode yet);
# choosing it again changes nothing, not even the file's time.
set -euo pipefail
export COPIES_TRAY=1
source "${SNAPQUIL_SOURCE_DIR:?}/tests/link2/copies_lib.sh"
source "$SNAPQUIL_SOURCE_DIR/tests/x11/tray_lib.sh"
for t in pulseaudio pactl parec avahi-browse; do
  command -v "$t" >/dev/null || { echo "FAIL: $t is not installed (scripts/install-deps.sh installs it)"; exit 1; }
done
copies_init
netns_pair a b
# Each copy's services are named by its MAC address: the sync service behind a fixed prefix, the
# pairing service before it as a suffix.
KEY_S=02000000000a766178696c
SYNC_P=766178696c02000000000b KEY_P=02000000000b766178696c

# A sound server of the test's own: a null sink whose monitor records what is played.
mkdir -m 700 "$WORK/pulse"
HOME=$WORK/pulse XDG_RUNTIME_DIR=$WORK/pulse pulseaudio -n --daemonize=no --exit-idle-time=-1 \
  --use-pid-file=no --disable-shm=yes -L "module-null-sink sink_name=snapquil_test" \
  -L "module-native-protocol-unix socket=$WORK/pulse/socket auth-anonymous=1" \
  </dev/null >"$WORK/pulse/log" 2>&1 &
XPIDS+=("$!")
export PULSE_SERVER=unix:$WORK/pulse/socket
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || { cat "$WORK/pulse/log"; fail "the sound server did not start"; }

# tones FILE: the recording's (16 kHz mono s16le) stretches where 784 Hz leads (H) or 523 Hz
# leads (L), in order: "disconnect_m" is HL, the connection's sound LH.
tones() {
  /usr/bin/python3 - "$1" <<'PY'
import array, math, sys
rate, step = 16000, 400  # 25 ms frames
s = array.array("h", open(sys.argv[1], "rb").read())
def power(frame, f):
    w = 2 * math.cos(2 * math.pi * f / rate)
    a = b = 0.0
    for x in frame:
        a, b = x + w * a - b, a
    return a * a + b * b - w * a * b
seen = []
for i in range(0, len(s) - step, step):
    frame = s[i:i + step]
    if max(abs(x) for x in frame) < 20:
        continue
    hi, lo = power(frame, 784), power(frame, 523)
    mark = "H" if hi > 10 * lo else "L" if lo > 10 * hi else ""
    if mark and (not seen or seen[-1] != mark):
        seen.append(mark)
print("".join(seen) or "-")
PY
}

in_tray() {  # in_tray NAME FUNCTION ARGS...: a tray_lib step on that copy's display and menu
  local n=$1
  shift
  DISPLAY=${COPY_DISPLAY[$n]} TRAY_STATE=$WORK/$n/ctl/state TRAY_PID=${COPY_PID[$n]} \
    TRAY_SCRATCH=$WORK/$n "$@"
}

# browsed HOST TYPE NAME: 1 when HOST resolves the service, else 0.
browsed() {
  netns_exec "$1" avahi-browse -rpt "$2" 2>/dev/null |
    awk -F';' -v n="$3" '$1 == "=" && $4 == n { f = 1 } END { print f + 0 }'
}

copy_start s a 0 02:00:00:00:00:0a
copy_start p b 1 02:00:00:00:00:0b
# The App copy's sound on, from its menu.
in_tray p wait_row 51 0 "Sound"
in_tray p choose_tag 51
in_tray p wait_row 51 1 "Sound"
pair_copies s p

# Connected: on the Sync side the sync socket is up, on the App side it listens and sees its
# partner's presence.
in_tray s icon_matches status_connected_my1 status_highlighted_msk_my1
in_tray p icon_matches status_connected_my1 status_highlighted_msk_my1

# Quit from the App copy's menu, recorded from the sink's monitor.
[ "$(browsed a _snapquil-s2._tcp "$SYNC_P")" = 1 ] && [ "$(browsed a _snapquil-r2._tcp "$KEY_P")" = 1 ] ||
  fail "the partner does not see the App copy's sync and pairing services"
sleep 1  # the sounds of the pairing have played
parec -d snapquil_test.monitor --latency-msec=10 --raw --format=s16le --rate=16000 --channels=1 >"$WORK/quit.raw" &
rec=$!
XPIDS+=("$rec")
sleep 0.5
touch "$WORK/before-quit"
in_tray p choose_tag 9999
status=0
wait "${COPY_PID[p]}" || status=$?
[ "$status" = 0 ] || fail "the App copy ended with status $status"
sleep 0.5
kill -INT "$rec" 2>/dev/null || true
wait "$rec" 2>/dev/null || true
tones=$(tones "$WORK/quit.raw")
[[ "$tones" == *HL* ]] || fail "no \"disconnect_m\" was heard while quitting (tones: $tones)"
for svc in "_snapquil-s2._tcp $SYNC_P" "_snapquil-r2._tcp $KEY_P"; do
  read -r type name <<<"$svc"
  for _ in $(seq 20); do [ "$(browsed a "$type" "$name")" = 0 ] && break; sleep 0.5; done
  [ "$(browsed a "$type" "$name")" = 0 ] || fail "$type of the App copy is still announced after Quit"
done
folder=$(dirname "$(info_file p)")
clip=$(ls -t "$folder" | grep -i '^clipdata' | head -1 || true)
[ -n "$clip" ] || fail "Quit wrote no clip file"
files_in_order "$WORK/before-quit" "$folder/$clip" && files_in_order "$folder/$clip" "$(info_file p)" ||
  fail "Quit did not write the clip file and then info.txt"

# The other mode from the Sync copy's menu: saved, and with no partner of that mode its pairing
# service announced.
[ "$(info_line s mode)" = 0 ] || fail "the Sync copy's info.txt does not hold Sync mode"
in_tray s wait_row 62 0 "Vaxil Snapquil App"
in_tray s choose_tag 62
wait_state s mode 1 10 || fail "\"Vaxil Snapquil App\" did not change the mode"
for _ in $(seq 50); do [ "$(info_line s mode)" = 1 ] && break; sleep 0.1; done
[ "$(info_line s mode)" = 1 ] || fail "the App mode was not saved"
netns_wait_service b _snapquil-r2._tcp "$KEY_S" 30 >/dev/null ||
  fail "the App mode's pairing service is not announced"
in_tray s wait_row 62 1 "Vaxil Snapquil App"
in_tray s wait_row 61 0 "Vaxil Snapquil Sync"
grep -q "^menu 0 - 0 $(hex "Mode (App)")\$" "$WORK/s/ctl/state" || fail "the mode's submenu does not read \"Mode (App)\""
# Chosen again: the file keeps its content and its time.
info=$(info_file s)
before="$(stat -c %y "$info") $(md5sum <"$info")"
in_tray s choose_tag 62
sleep 2
[ "$(stat -c %y "$info") $(md5sum <"$info")" = "$before" ] || fail "choosing the current mode rewrote info.txt"
[ "$(state s mode)" = 1 ] || fail "choosing the current mode changed it"
copy_stop s
echo ok
