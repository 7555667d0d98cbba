#!/usr/bin/env bash
# The whole program on a display with a window manager, its window opened by the test channel's
# "window" line, over a clip file written by Python: a swipe on a row offers its delete button and
# a click on it removes the clip; a folder dropped from a drag source of its own process adds one
# clip per visible plain file (a pipe in it changes nothing and the program stays responsive);
# the clip file read back by Python after the program ends.
set -euo pipefail
bin="${SNAPQUIL_BINARY_DIR:?}/bin/SnapquilVaxil"
source_bin="${SNAPQUIL_BINARY_DIR}/tests/snapquil_drag_source"
here="$(cd "$(dirname "$0")" && pwd)"
[ -x "$bin" ] || { echo "FAIL: $bin is not built"; exit 1; }
[ -x "$source_bin" ] || { echo "FAIL: $source_bin is not built"; exit 1; }
for tool in xdotool convert /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing"; exit 1; }
done
# shellcheck source=/dev/null
source "$here/../../scripts/env/display.sh"
work=$(mktemp -d)
app=""
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; fi
  display_stop
  rm -rf "$work"
}
trap cleanup EXIT
display_start_wm || { echo "FAIL: no display with a window manager"; exit 1; }
fail() {
  echo "FAIL: $*"
  [ -f "$work/ctl/state" ] && grep -E '^(history|clip) ' "$work/ctl/state"
  [ -f "$work/log" ] && tail -20 "$work/log"
  exit 1
}
data="$work/cfg/Ravelo Utilities/Snapquil"
mkdir -p -m 700 "$work/cfg" "$work/rt" "$work/ctl" "$data"
/usr/bin/python3 "$here/../clip_edit/make_clip_file.py" "$data/clipdata001" "clip " 3

XDG_CONFIG_HOME="$work/cfg" XDG_RUNTIME_DIR="$work/rt" QT_QPA_PLATFORM=xcb \
  DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/snapquil-test-bus SNAPQUIL_DIALOG_ANSWER=cancel \
  SNAPQUIL_TEST_CONTROL="$work/ctl" "$bin" >"$work/log" 2>&1 &
app=$!
for _ in $(seq 100); do [ -f "$work/ctl/state" ] && break; sleep 0.1; done
[ -f "$work/ctl/state" ] || fail "the test channel did not start"
state() { awk -v k="$1" '$1 == k { $1 = ""; sub(/^ /, ""); print; exit }' "$work/ctl/state"; }
wait_history() {
  for _ in $(seq 100); do [ "$(state history)" = "$1" ] && return 0; sleep 0.1; done
  fail "the history holds $(state history) clips, not $1"
}
hex() { printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n'; }
clips() { awk '$1 == "clip" { print $4 }' "$work/ctl/state"; }

printf 'window\n' >"$work/ctl/command.new"
mv "$work/ctl/command.new" "$work/ctl/command"
id=""
for _ in $(seq 100); do
  id=$(xdotool search --onlyvisible --name '^Snapquil Vaxil$' 2>/dev/null | head -1 || true)
  [ -n "$id" ] && break
  sleep 0.1
done
[ -n "$id" ] || fail "the window did not come up"
sleep 1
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
[ "$(clips | tr '\n' ' ')" = "$(hex 'clip 0') $(hex 'clip 2') " ] || fail "left after the delete: $(clips)"

# A folder dropped on the list.
drop="$work/dropped"
mkdir -p "$drop/sub"
printf 'alpha' >"$drop/a.txt"
printf 'h' >"$drop/.hidden"
printf 'c' >"$drop/sub/c.txt"
mkfifo "$drop/fifo"
convert -size 9x7 "xc:#2080C0" "png24:$drop/b.png"
eval "$(xdotool getwindowgeometry --shell "$id")"
coproc SOURCE { "$source_bin" 500 300 --file "$drop"; }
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
[ "$(clips | head -2 | tr '\n' ' ')" = "9x7 $(hex alpha) " ] || fail "the drop gave: $(clips)"
wait "$SOURCE_PID" 2>/dev/null || true

kill -TERM "$app"
wait "$app" || fail "the program ended with status $?"
app=""
got=$(/usr/bin/python3 "$here/../support/clip_file.py" "$data/clipdata001")
want=$(printf "1 4\n1 PNGf picture:%s\n0 TEXT 'alpha'\n0 TEXT 'clip 0'\n0 TEXT 'clip 2'" "$(stat -c %s "$drop/b.png")")
[ "$got" = "$want" ] || fail "the clip file holds: $got"
echo "PASS"
