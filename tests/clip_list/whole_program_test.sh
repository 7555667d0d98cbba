#!/usr/bin/env bash
# The whole program on a display with a window manager, its window opened by the test channel's
# "window" line, over a clip file written by Python: a swipe on a row offers its delete button and
# a click on it removes the clip; a folder dropped from a drag source of its own process adds one
# clip per visible plain file (a pipe in it changes nothing and the program stays responsive);
# the clip file read back by Python after the program ends.
set -euo pipefail
source_bin="${SNAPQUIL_BINARY_DIR:?}/tests/snapquil_drag_source"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=/dev/null
source "$here/../support/program.sh"
program_init --wm "$source_bin" xdotool convert /usr/bin/python3
PROGRAM_FAIL_STATE='^(history|clip) '
data=$PROGRAM_DATA
mkdir -p -m 700 "$data"
/usr/bin/python3 "$here/../clip_edit/make_clip_file.py" "$data/clipdata001" "clip " 3

program_start
wait_history() {
  for _ in $(seq 100); do [ "$(program_state history)" = "$1" ] && return 0; sleep 0.1; done
  fail "the history holds $(program_state history) clips, not $1"
}
clips() { awk '$1 == "clip" { print $4 }' "$PROGRAM_CTL/state"; }

program_order window
program_main_window
id=$PROGRAM_WINDOW
wait_history 3

# No partner: the list starts 33 pixels down; row 1 spans y 101 to 168.
xdotool mousemove --window "$id" 50 121 mousedown 1
sleep 0.2
xdotool mousemove --window "$id" 65 121
sleep 0.1
xdotool mousemove --window "$id" 80 121
sleep 0.1
xdotool mouseup 1
sleep 0.5
xdotool mousemove --window "$id" 211 134 click 1
wait_history 2
[ "$(clips | tr '\n' ' ')" = "$(program_hex 'clip 0') $(program_hex 'clip 2') " ] || fail "left after the delete: $(clips)"

# A folder dropped on the list.
drop="$PROGRAM_WORK/dropped"
mkdir -p "$drop/sub"
printf 'alpha' >"$drop/a.txt"
printf 'h' >"$drop/.hidden"
printf 'c' >"$drop/sub/c.txt"
mkfifo "$drop/fifo"
convert -size 9x7 "xc:#2080C0" "png24:$drop/b.png"
eval "$(xdotool getwindowgeometry --shell "$id")"
coproc SOURCE { "$source_bin" 500 300 --file "$drop"; }
program_track "$SOURCE_PID"
read -r line <&"${SOURCE[0]}" || fail "the drag source did not start"
[ "$line" = ready ] || fail "the drag source said '$line'"
xdotool mousemove 540 340 mousedown 1
sleep 0.3
for i in 1 2 3 4 5 6 7 8; do
  xdotool mousemove $((540 + (X + 100 - 540) * i / 8)) $((340 + (Y + 200 - 340) * i / 8))
  sleep 0.08
done
sleep 0.3
xdotool mouseup 1
read -r line <&"${SOURCE[0]}" || true
[ "$line" = done ] || fail "the drag did not end ('$line')"
wait_history 4
[ "$(clips | head -2 | tr '\n' ' ')" = "9x7 $(program_hex alpha) " ] || fail "the drop gave: $(clips)"
wait "$SOURCE_PID" 2>/dev/null || true

program_stop
got=$(/usr/bin/python3 "$here/../support/clip_file.py" "$data/clipdata001")
want=$(printf "1 4\n1 PNGf picture:%s\n0 TEXT 'alpha'\n0 TEXT 'clip 0'\n0 TEXT 'clip 2'" "$(stat -c %s "$drop/b.png")")
[ "$got" = "$want" ] || fail "the clip file holds: $got"
echo "PASS"
