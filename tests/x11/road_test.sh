#!/usr/bin/env bash
# The program end to end on the test display: the first-use question, clipboard texts and a
# picture set by xclip taken into the history without duplicates, everything saved on SIGTERM.
set -euo pipefail
# shellcheck source=/dev/null
source "$(dirname "$0")/../support/program.sh"
program_init --shared xclip xdotool convert /usr/bin/python3
data=$PROGRAM_DATA

# A real first start: the question is answered on the screen, and no test channel runs.
program_start -u SNAPQUIL_DIALOG_ANSWER -u SNAPQUIL_TEST_CONTROL

# The question comes up; "Later" (the cancel button, Escape) leaves the program running.
program_wait_window --pid "$PROGRAM_PID"
win=$PROGRAM_WINDOW
sleep 0.5
xdotool windowfocus --sync "$win"
xdotool mousemove --window "$win" 20 20
xdotool key Escape
sleep 1
kill -0 "$PROGRAM_PID" || fail "program ended after Later"
[ -f "$data/ClipdataFileInfo.txt" ] && [ -f "$data/clipdata001" ] || fail "data folder not written"

copy() {  # serves the clipboard from a file until the next copy replaces it
  xclip -selection clipboard -i "$@" </dev/null >/dev/null 2>&1 &
  program_track "$!"
  sleep 1.5
}
work=$PROGRAM_WORK
printf 'hello road' >"$work/t1"
printf 'last text' >"$work/t2"
copy "$work/t1"
copy "$work/t1"
convert -size 9x7 xc:'#1e64c8' "$work/blue.png"
copy -t image/png "$work/blue.png"
copy "$work/t2"

program_stop

PYTHONPATH="$SNAPQUIL_SOURCE_DIR/tests/support" /usr/bin/python3 - "$data/clipdata001" <<'PY'
import clip_file, sys
_, read = clip_file.read(sys.argv[1])
clips = [(c["code"], c["text"] if c["text"] is not None else "picture") for c in read]
print(clips[:4])
assert clips[0] == ('TEXT', 'last text'), clips[0]
assert clips[1][0] == 'PNGf', clips[1]
assert clips[2] == ('TEXT', 'hello road'), clips[2]
assert [c for c in clips if c == ('TEXT', 'hello road')] == [clips[2]], 'duplicate kept'
assert len(clips) == 6 + 3, len(clips)  # the welcome clips and ours
PY
[ -f "$data/info.txt" ] || fail "info.txt not written on SIGTERM"
echo ok
