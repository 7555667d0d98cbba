#!/usr/bin/env bash
# The whole program on a display with a window manager, over a clip file written by Python: a
# double click on a row shows its clip in the preview (the text view's colour read back from the
# screen); Edit, a typed title and text and Save change the clip, which the list shows after
# "Back" and the clip file holds a few seconds later, so that a crash then loses nothing (the
# program is killed and Python reads the file); a second edit left by "Back" changes nothing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=/dev/null
source "$here/../support/program.sh"
program_init --wm xdotool import /usr/bin/python3
data=$PROGRAM_DATA
mkdir -p -m 700 "$data"
/usr/bin/python3 "$here/../clip_edit/make_clip_file.py" "$data/clipdata001" "clip " 2

program_start
program_order window
program_main_window
id=$PROGRAM_WINDOW

# No partner: the list pages start at the window's top. Preview page: title field and button at
# y 36, the text view from y 58 to 343, "Back" at (18, 10).
click() { xdotool mousemove --window "$id" "$1" "$2" click 1; sleep 0.3; }
pixel() {  # the colour of a client point as the screen shows it
  import -window "$id" -crop "1x1+$1+$2" +repage -depth 8 txt:- | tail -1 | grep -o '#[0-9A-F]\{6\}'
}
type_into() {  # type_into X Y TEXT: replaces the field's text
  click "$1" "$2"
  xdotool key ctrl+a
  xdotool type --delay 30 "$3"
  sleep 0.3
}
first_clip() { grep '^clip ' "$PROGRAM_CTL/state" | head -1; }
clips() {  # (title, text) of each clip of the clip file, as Python reads it
  /usr/bin/python3 - "$here/../support" "$data/clipdata001" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import clip_file
version, clips = clip_file.read(sys.argv[2])
print(repr([(c["plist"].get("title"), c["text"]) for c in clips]))
PY
}

[ "$(pixel 200 330)" != "#C6E5FF" ] || fail "the preview shows before any double click"
xdotool mousemove --window "$id" 100 60 click --repeat 2 --delay 80 1
sleep 0.8
[ "$(pixel 200 330)" = "#C6E5FF" ] || fail "a double click on the row did not show its text: $(pixel 200 330)"

click 204 46                                 # Edit
[ "$(pixel 200 330)" = "#FFF9D6" ] || fail "Edit did not make the text writable: $(pixel 200 330)"
type_into 80 46 "Renamed"
type_into 100 150 "new text"
click 204 46                                 # Save
[ "$(pixel 200 330)" = "#C6E5FF" ] || fail "Save left the text writable"
click 30 20                                  # Back
sleep 0.5
[ "$(first_clip)" = "clip 0 1 $(program_hex 'new text')" ] || fail "the list holds $(first_clip)"
[ "$(pixel 200 330)" != "#C6E5FF" ] || fail "Back did not show the list"

# The saved edit reaches the clip file by itself within the store's save delay (2 s): a crash
# after that loses nothing.
sleep 3
program_kill
[ "$(clips)" = "[('Renamed', 'new text'), ('', 'clip 1')]" ] || fail "after a crash the clip file holds $(clips)"
program_start
program_order window
program_main_window
id=$PROGRAM_WINDOW

# A second edit, left by "Back", changes nothing.
xdotool mousemove --window "$id" 100 60 click --repeat 2 --delay 80 1
sleep 0.8
click 204 46
type_into 80 46 "Discarded"
type_into 100 150 "discarded text"
click 30 20
sleep 0.5
[ "$(first_clip)" = "clip 0 1 $(program_hex 'new text')" ] || fail "Back wrote $(first_clip)"

program_stop
[ "$(clips)" = "[('Renamed', 'new text'), ('', 'clip 1')]" ] || fail "the clip file holds $(clips)"
echo PASS
