# shellcheck shell=bash
# Sourced by the tray's whole-program tests, after tests/support/program.sh and program_init: reads
# the attached status menu from the test channel's state lines and chooses its rows with a real
# click on the icon and real keys; reads "info.txt" by its line layout.
info_py="$(dirname "${BASH_SOURCE[0]}")/info_txt.py"
PROGRAM_FAIL_STATE='^(tray|menu|server|page|panel|history) '

# start: the program (program_start's arguments), returning once its icon docked in the tray.
start() {
  program_start "$@"
  program_wait_state '^tray 1 ' 10 "the icon did not dock in the tray"
}
state() { program_state "$1"; }
hex() { program_hex "$1"; }
# row TAG: "check caption-in-hex" of the attached menu's row with that tag
row() { awk -v t="$1" '$1 == "menu" && $3 == t { print $4, $5 }' "$PROGRAM_CTL/state"; }
wait_row() {  # wait_row TAG CHECK CAPTION
  local want
  want="$2 $(hex "$3")"
  for _ in $(seq 100); do [ "$(row "$1")" = "$want" ] && return 0; sleep 0.1; done
  fail "row $1 is '$(row "$1")', not '$want' ($3)"
}
# index TAG: the place (from 1) of the top-level row with that tag among the rows keys reach
index() {
  awk -v t="$1" '$1 == "menu" && $2 == 0 && ($3 != "-" || $5 != "-") { n++; if ($3 == t) { print n; exit } }' \
    "$PROGRAM_CTL/state"
}
shown() { xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null | wc -l; }
# open_menu COUNT: clicks the icon until a window more than COUNT shows (a click that came while
# the tray was still settling the icon in is tried again).
open_menu() {
  local x y w h
  read -r _ x y w h <<<"$(state tray)"
  for _ in 1 2 3; do
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
    for _ in $(seq 50); do [ "$(shown)" -gt "$1" ] && return 0; sleep 0.1; done
  done
  fail "a click on the icon opened no menu"
}
# choose TAG: clicks the icon and picks the row with that tag by keys, once the menu shows.
choose() {
  local n before
  n=$(index "$1")
  [ -n "$n" ] || fail "the menu has no row $1"
  before=$(shown)
  open_menu "$before"
  # Away from the menu, so no row is under the pointer: the keys alone pick the row.
  xdotool mousemove 5 700
  sleep 0.3
  for _ in $(seq "$n"); do xdotool key Down; sleep 0.05; done
  xdotool key Return
}
windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
wait_windows() {  # wait_windows NAME-PATTERN COUNT
  for _ in $(seq 100); do [ "$(windows "$1")" = "$2" ] && return 0; sleep 0.1; done
  fail "$(windows "$1") windows named '$1' show, not $2"
}
# info FIELD: a value of "info.txt" as stored
info() { python3 "$info_py" get "$PROGRAM_DATA/info.txt" "$1"; }
mtime() { stat -c %y "$1"; }
