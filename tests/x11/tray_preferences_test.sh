#!/usr/bin/env bash
# The preferences, opened from the tray's "Preferences..." row and edited with real clicks and
# keys: OK stores what differs ("info.txt" only then, the accounts file always) and the open main
# window's list arrows follow at once; an empty key field keeps the key; Return and Escape do
# nothing, Cancel drops the edits; an invalid pattern lets no clipboard text in and is logged once.
set -euo pipefail
source "${SNAPQUIL_SOURCE_DIR:?}/tests/support/program.sh"
program_init --shared xdotool xclip import convert compare python3
source "$(dirname "$0")/tray_checks_lib.sh"
accounts="$PROGRAM_CFG/Ravelo Utilities/Internet/Twitter/SnapquilVaxil.txt"

# The dialog's controls by their place in the window (the window has no frame of its own here).
prefs=""
open_prefs() {
  choose_opening 80
  wait_windows '^Preferences$' 1
  prefs=$(xdotool search --onlyvisible --name '^Preferences$' | head -1)
  sleep 0.3
}
at() { xdotool mousemove --window "$prefs" "$1" "$2" click 1; sleep 0.15; }
key_field() { at 90 250; xdotool key ctrl+a; }
pattern_area() { at 240 165; xdotool key ctrl+a BackSpace; }
# The filter's next item, picked in its popup list once that shows.
filter_next() {
  local before
  before=$(shown)
  at 300 107
  for _ in $(seq 50); do [ "$(shown)" -gt "$before" ] && break; sleep 0.1; done
  [ "$(shown)" -gt "$before" ] || fail "a click on the filter opened no list"
  sleep 0.2
  xdotool key Down Return
  for _ in $(seq 50); do [ "$(shown)" -le "$before" ] && break; sleep 0.1; done
}
sound_box() { at 46 48; }
arrows_box() { at 46 322; }
ok() { at 400 400; wait_windows '^Preferences$' 0; sleep 0.3; }
cancel() { at 308 400; wait_windows '^Preferences$' 0; sleep 0.3; }
# The main window as a picture; where two differ, the box around the differing pixels.
main=""
window_picture() { import -window "$main" "$PROGRAM_WORK/$1.png"; }
same_picture() { [ "$(compare -metric AE "$PROGRAM_WORK/$1.png" "$PROGRAM_WORK/$2.png" null: 2>&1 || true)" = 0 ]; }
changed_box() {
  convert "$PROGRAM_WORK/$1.png" "$PROGRAM_WORK/$2.png" -compose difference -composite -threshold 0 -format '%@' info:
}
history() { state history; }
wait_history() {
  for _ in $(seq 50); do [ "$(history)" = "$1" ] && return 0; sleep 0.1; done
  fail "the history holds $(history) clips, not $1"
}
copy_text() {  # a text on the clipboard, served by xclip until the next one takes it over
  printf '%s' "$1" | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
  program_track $!
}

start
wait_row 80 0 "Preferences..."
choose_opening 1
wait_windows '^Snapquil Vaxil$' 1
main=$(xdotool search --onlyvisible --name '^Snapquil Vaxil$' | head -1)
sleep 0.5
window_picture arrows_before

# Key "V", "None of text (only image)", an empty pattern and the arrows flipped: all stored at OK,
# the arrows changed in the open window at once.
open_prefs
key_field
xdotool type V
filter_next
pattern_area
arrows_box
ok
[ -f "$PROGRAM_DATA/info.txt" ] || fail "OK with changes wrote no info.txt"
[ "$(info key_code)" = 86 ] || fail "the key code stored is $(info key_code), not 86"
[ "$(info filter)" = 1 ] || fail "the filter stored is $(info filter), not 1"
[ "$(info pattern)" = "" ] || fail "the pattern stored is '$(info pattern)', not empty"
arrows=$(info arrows)
window_picture arrows_after
# Only the arrows (13 x 23 pixels) changed.
box=$(changed_box arrows_before arrows_after)
[ "${box%%+*}" = 13x23 ] || fail "the main window's list arrows did not change ($arrows stored; changed: $box)"

# OK with nothing changed: "info.txt" stays as it was (content and time), the accounts file is
# written again.
cp "$PROGRAM_DATA/info.txt" "$PROGRAM_WORK/info.before"
info_time=$(mtime "$PROGRAM_DATA/info.txt")
open_prefs
accounts_time=$(mtime "$accounts" 2>/dev/null || echo none)
sleep 0.05
ok
cmp -s "$PROGRAM_DATA/info.txt" "$PROGRAM_WORK/info.before" || fail "OK with nothing changed rewrote info.txt's content"
[ "$(mtime "$PROGRAM_DATA/info.txt")" = "$info_time" ] || fail "OK with nothing changed rewrote info.txt"
[ -f "$accounts" ] || fail "OK wrote no accounts file"
[ "$(mtime "$accounts")" != "$accounts_time" ] || fail "OK did not rewrite the accounts file"

# An empty key field keeps the key there was.
open_prefs
key_field
xdotool key BackSpace
ok
[ "$(info key_code)" = 86 ] || fail "an empty key field stored $(info key_code)"
[ "$(mtime "$PROGRAM_DATA/info.txt")" = "$info_time" ] || fail "an empty key field rewrote info.txt"

# Return and Escape leave the dialog open; Cancel drops the edits: nothing stored, the next opening
# shows the stored values again (so OK there changes nothing either).
sound=$(row 51)
open_prefs
sound_box
arrows_box
key_field
xdotool type Q
xdotool key Return
xdotool key Escape
sleep 0.5
[ "$(named_windows '^Preferences$')" = 1 ] || fail "Return or Escape closed the preferences"
cancel
[ "$(mtime "$PROGRAM_DATA/info.txt")" = "$info_time" ] || fail "Cancel rewrote info.txt"
[ "$(row 51)" = "$sound" ] || fail "Cancel changed the sound (row 51 is now $(row 51))"
window_picture arrows_cancel
same_picture arrows_after arrows_cancel || fail "Cancel changed the main window's list arrows"
open_prefs
ok
[ "$(mtime "$PROGRAM_DATA/info.txt")" = "$info_time" ] || fail "the preferences after Cancel did not show the stored values"
cmp -s "$PROGRAM_DATA/info.txt" "$PROGRAM_WORK/info.before" || fail "the preferences after Cancel changed info.txt"

# The arrows back as they were: the window's arrows match the first picture again.
open_prefs
arrows_box
ok
window_picture arrows_back
same_picture arrows_before arrows_back || fail "the list arrows did not go back as they were"
[ "$(info arrows)" != "$arrows" ] || fail "the arrows setting was not stored"

# Filter 2 with a pattern that does not compile: no text comes in, one log line; a valid pattern
# then lets a matching text in (the clipboard is watched all along).
clips=$(history)
open_prefs
filter_next
pattern_area
xdotool type '('
ok
[ "$(info filter)" = 2 ] || fail "the filter stored is $(info filter), not 2"
[ "$(info pattern)" = "(" ] || fail "the pattern stored is '$(info pattern)', not ("
copy_text "a text (with a parenthesis"
sleep 2.5
[ "$(history)" = "$clips" ] || fail "a text came in through a pattern that does not compile"
copy_text "another text with ("
sleep 2
[ "$(history)" = "$clips" ] || fail "a text came in through a pattern that does not compile"
[ "$(grep -c 'regular expression does not compile' "$PROGRAM_LOG")" = 1 ] ||
  fail "the pattern that does not compile was logged $(grep -c 'regular expression does not compile' "$PROGRAM_LOG") times"
open_prefs
pattern_area
xdotool type 'th'
ok
copy_text "a third text"
wait_history $((clips + 1))

program_stop
echo "PASS"
