#!/usr/bin/env bash
# The whole program on a display with a window manager: a current list of 170 clips (a clip file
# written by Python) is trimmed to 150 when the user clicks the list's name in the edit toolbar;
# "Old clipping" is made and holds the 20 oldest, oldest last, and after a restart it is still
# named so and no further list appears. Files read back with Python.
set -euo pipefail
bin="${SNAPQUIL_BINARY_DIR:?}/bin/SnapquilVaxil"
here="$(cd "$(dirname "$0")" && pwd)"
[ -x "$bin" ] || { echo "FAIL: $bin is not built"; exit 1; }
for tool in xdotool python3; do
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
  [ -f "$work/log" ] && tail -20 "$work/log"
  exit 1
}
data="$work/cfg/Ravelo Utilities/Snapquil"
mkdir -p -m 700 "$work/cfg" "$work/rt" "$data"
python3 "$here/make_clip_file.py" "$data/clipdata001" "clip " 170

start() {  # the program over the same settings each time
  rm -rf "$work/ctl"
  mkdir -m 700 "$work/ctl"
  XDG_CONFIG_HOME="$work/cfg" XDG_RUNTIME_DIR="$work/rt" QT_QPA_PLATFORM=xcb \
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/snapquil-test-bus SNAPQUIL_DIALOG_ANSWER=cancel \
    SNAPQUIL_TEST_CONTROL="$work/ctl" "$bin" >>"$work/log" 2>&1 &
  app=$!
  for _ in $(seq 100); do [ -f "$work/ctl/state" ] && return 0; sleep 0.1; done
  fail "the test channel did not start"
}
stop() {
  kill -TERM "$app"
  wait "$app" || fail "the program ended with status $?"
  app=""
}
order() {
  printf '%s\n' "$1" >"$work/ctl/command.new"
  mv "$work/ctl/command.new" "$work/ctl/command"
  for _ in $(seq 50); do [ ! -e "$work/ctl/command" ] && return 0; sleep 0.1; done
  fail "the command '$1' was not taken"
}
open_window() {  # prints the window id once it is shown
  order window
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name '^Snapquil Vaxil$' 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { sleep 1; echo "$id"; return 0; }
    sleep 0.1
  done
  fail "the window did not come up"
}
catalogue() {  # "name count" per list
  python3 - "$data/ClipdataFileInfo.txt" <<'PY'
import sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
for i in range(2, len(lines) - 7, 8):
    print(lines[i + 1], lines[i + 2])
PY
}
texts() { python3 "$here/../support/clip_file.py" "$1" | tail -n +2 | sed "s/^0 TEXT '\(.*\)'$/\1/"; }

start
id=$(open_window)
# No partner: the list pages start at the top; the list's name is at (5, 10) of the toolbar.
xdotool mousemove --window "$id" 20 19 click 1
for _ in $(seq 50); do [ -f "$data/Clipdata002" ] && break; sleep 0.1; done
sleep 1
[ "$(catalogue)" = "$(printf 'Clipboard 150\nOld clipping 20')" ] || fail "catalogue after the trim: $(catalogue)"
want=$(for i in $(seq 150 169); do echo "clip $i"; done)
[ "$(texts "$data/Clipdata002")" = "$want" ] || fail "Old clipping holds: $(texts "$data/Clipdata002" | head -3)"
[ "$(texts "$data/clipdata001" | wc -l)" = 150 ] || fail "the current list holds $(texts "$data/clipdata001" | wc -l)"
[ "$(texts "$data/clipdata001" | tail -1)" = "clip 149" ] || fail "the current list ends with $(texts "$data/clipdata001" | tail -1)"
stop

start
id=$(open_window)
xdotool mousemove --window "$id" 20 19 click 1
sleep 2
[ "$(catalogue)" = "$(printf 'Clipboard 150\nOld clipping 20')" ] || fail "catalogue after a restart: $(catalogue)"
stop
echo "PASS"
