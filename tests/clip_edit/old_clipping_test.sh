#!/usr/bin/env bash
# The whole program on a display with a window manager: a current list of 170 clips (a clip file
# written by Python) is trimmed to 150 when the user clicks the list's name in the edit toolbar;
# "Old clipping" is made and holds the 20 oldest, oldest last, and after a restart it is still
# named so and no further list appears. Files read back with Python.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=/dev/null
source "$here/../support/program.sh"
program_init --wm xdotool python3
data=$PROGRAM_DATA
mkdir -p -m 700 "$data"
python3 "$here/make_clip_file.py" "$data/clipdata001" "clip " 170

open_window() {  # the window id in id once it is shown
  program_order window
  program_main_window
  id=$PROGRAM_WINDOW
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

program_start
open_window
# No partner: the list pages start at the top; the list's name is at (5, 10) of the toolbar.
xdotool mousemove --window "$id" 20 19 click 1
# Until the trim has written the new list, the catalogue naming it and the shortened list (60 s at
# most).
for _ in $(seq 600); do
  [ -f "$data/Clipdata002" ] && [ "$(catalogue 2>/dev/null)" = "$(printf 'Clipboard 150\nOld clipping 20')" ] &&
    [ "$(texts "$data/clipdata001" 2>/dev/null | wc -l)" = 150 ] && break
  sleep 0.1
done
[ "$(catalogue)" = "$(printf 'Clipboard 150\nOld clipping 20')" ] || fail "catalogue after the trim: $(catalogue)"
want=$(for i in $(seq 150 169); do echo "clip $i"; done)
[ "$(texts "$data/Clipdata002")" = "$want" ] || fail "Old clipping holds: $(texts "$data/Clipdata002" | head -3)"
[ "$(texts "$data/clipdata001" | wc -l)" = 150 ] || fail "the current list holds $(texts "$data/clipdata001" | wc -l)"
[ "$(texts "$data/clipdata001" | tail -1)" = "clip 149" ] || fail "the current list ends with $(texts "$data/clipdata001" | tail -1)"
program_stop

program_start
open_window
xdotool mousemove --window "$id" 20 19 click 1
sleep 2
[ "$(catalogue)" = "$(printf 'Clipboard 150\nOld clipping 20')" ] || fail "catalogue after a restart: $(catalogue)"
program_stop
echo "PASS"
