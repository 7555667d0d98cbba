#!/usr/bin/env bash
# The application menu's keys on the whole program, as a user presses them on a display with a
# window manager, over a clip file written by Python: Control+C on a clicked row puts its clip on
# the clipboard (xclip reads it back); in the preview's title field and text area Control+C, X, V
# and Z edit the text as the field itself does; Escape closes the action palette but leaves the
# compose window open with its typed text; Control+Q, pressed in the compose window, quits as the
# platform's quit item does: the windows close, the main window's Close saves, the program ends,
# and the clip file holds the edit (Python reads it) and "info.txt" the window's place.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=/dev/null
source "$here/../support/program.sh"
program_init --wm xdotool xclip xwininfo import /usr/bin/python3
data=$PROGRAM_DATA
(umask 077 && mkdir -p "$data")
/usr/bin/python3 "$here/../clip_edit/make_clip_file.py" "$data/clipdata001" "clip " 3

# A first run writes "info.txt"; "Clip (always)" off there keeps the texts the test copies out of
# the history (the watcher would add each as a clip).
program_start
program_stop
/usr/bin/python3 - "$data/info.txt" <<'PY'
import sys
lines = open(sys.argv[1]).read().split("\n")
version = 6 + 2 * (int(lines[5]) + 1)
assert lines[version] == "6", lines[version]
lines[version + 3] = "false"  # "Clip (always)"
open(sys.argv[1], "w").write("\n".join(lines))
PY
program_start
program_order window
program_main_window
id=$PROGRAM_WINDOW
xdotool windowmove --sync "$id" 300 200
sleep 0.5
left=$(xwininfo -id "$id" | sed -n 's/^ *Absolute upper-left X: *//p')
top=$(xwininfo -id "$id" | sed -n 's/^ *Absolute upper-left Y: *//p')

click() { xdotool mousemove --window "$id" "$1" "$2" click 1; sleep 0.3; }
key() { xdotool key "$@"; sleep 0.3; }
clipboard() { xclip -selection clipboard -o 2>/dev/null || true; }
pixel() {  # the colour of a client point as the screen shows it
  import -window "$id" -crop "1x1+$1+$2" +repage -depth 8 txt:- | tail -1 | grep -o '#[0-9A-F]\{6\}'
}
shown() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true; }
wait_shown() {  # wait_shown NAME 1|0
  for _ in $(seq 50); do
    if [ -n "$(shown "$1")" ] && [ "$2" = 1 ]; then return 0; fi
    if [ -z "$(shown "$1")" ] && [ "$2" = 0 ]; then return 0; fi
    sleep 0.1
  done
  fail "the window '$1' is $([ "$2" = 1 ] && echo not) shown"
}

# The list's rows are 68 pixels high from y 32: Control+C copies the row clicked last.
for row in 1 2 0; do
  click 80 $((40 + 68 * row))
  key ctrl+c
  [ "$(clipboard)" = "clip $row" ] || fail "Control+C on row $row put '$(clipboard)' on the clipboard"
done

# The preview of row 0 (title field and Edit at y 46, the text area from y 58), opened for editing.
xdotool mousemove --window "$id" 100 60 click --repeat 2 --delay 80 1
sleep 0.8
click 204 46
# In the title field: select all, copy, and paste it twice at its end.
click 80 46
key ctrl+a
xdotool type --delay 30 "Named"
key ctrl+a ctrl+c End ctrl+v
# In the text area: cut all (the clipboard has it), paste it twice, undo the second paste.
click 100 150
key ctrl+a ctrl+x
[ "$(clipboard)" = "clip 0" ] || fail "Control+X in the text area put '$(clipboard)' on the clipboard"
key ctrl+v ctrl+v ctrl+z
click 204 46                                 # Save
first=$(grep '^clip ' "$PROGRAM_CTL/state" | head -1)
[ "$first" = "clip 0 1 $(program_hex 'clip 0')" ] || fail "the edited clip is $first"

# The action palette (its board over the text's lower part, from y 237) and Escape.
board=$(pixel 115 300)
click 18 361
[ "$(pixel 115 300)" != "$board" ] || fail "the function button showed no palette"
key Escape
[ "$(pixel 115 300)" = "$board" ] || fail "Escape left the palette open"

# "Post to Twitter..." opens the compose window with the clip's text (its message area from
# 5,30). The user types over it; Escape keeps the window and the half-typed text: the keys after
# it copy the text out whole, which a closed window (the main window would take them) could not.
click 18 361
click 115 262
wait_shown '^Tweet$' 1
tweet=$(shown '^Tweet$')
xdotool windowactivate --sync "$tweet"
xdotool mousemove --window "$tweet" 100 100 click 1
xdotool key ctrl+a
xdotool type --delay 30 "half typed"
xdotool key Escape ctrl+a ctrl+c
for _ in $(seq 50); do [ "$(clipboard)" = "half typed" ] && break; sleep 0.1; done
[ "$(clipboard)" = "half typed" ] || fail "after Escape the compose window's text copied out as '$(clipboard)'"
[ "$(shown '^Tweet$')" = "$tweet" ] || fail "Escape closed the compose window"

# Control+Q from the compose window: every window closes and the program ends of itself.
key ctrl+q
program_wait_end 0
out=$(/usr/bin/python3 - "$here/../support" "$data" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import clip_file
version, clips = clip_file.read(sys.argv[2] + "/clipdata001")
print(repr([(c["plist"].get("title"), c["text"]) for c in clips]))
lines = open(sys.argv[2] + "/info.txt").read().split("\n")
v = 6 + 2 * (int(lines[5]) + 1)
print("at", lines[v + 6], lines[v + 7])
PY
)
[ "$out" = "[('NamedNamed', 'clip 0'), ('', 'clip 1'), ('', 'clip 2')]
at $left $top" ] || fail "after Control+Q the files hold: $out"
echo PASS
