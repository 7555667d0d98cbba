# shellcheck shell=bash
# Sourced by the tray's whole-program tests, after tests/support/program.sh and program_init: the
# status menu's steps of tray_lib.sh on the program that program_start started, a row chosen to
# open a window, and "info.txt" read by its line layout.
info_py="$(dirname "${BASH_SOURCE[0]}")/info_txt.py"
PROGRAM_FAIL_STATE='^(tray|menu|server|page|panel|history) '
TRAY_STATE="$PROGRAM_CTL/state"
TRAY_SCRATCH="$PROGRAM_WORK"
source "$(dirname "${BASH_SOURCE[0]}")/tray_lib.sh"

# start: the program (program_start's arguments), returning once its icon docked in the tray.
start() {
  program_start "$@"
  TRAY_PID=$PROGRAM_PID
  wait_docked 10 || fail "the icon did not dock in the tray"
}
state() { program_state "$1"; }
# choose_opening TAG: the row with that tag, by keys, for a command that opens a window (so the
# count of windows shown does not drop back when the menu closes).
choose_opening() {
  local keys k before
  keys=$(tag_keys "$1") || fail "the menu has no row $1"
  before=$(shown)
  open_menu "$before"
  xdotool mousemove 5 2000
  sleep 0.3
  for k in $keys Return; do xdotool key "$k"; sleep 0.05; done
}
named_windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
wait_windows() {  # wait_windows NAME-PATTERN COUNT
  for _ in $(seq 100); do [ "$(named_windows "$1")" = "$2" ] && return 0; sleep 0.1; done
  fail "$(named_windows "$1") windows named '$1' show, not $2"
}
# info FIELD: a value of "info.txt" as stored
info() { python3 "$info_py" get "$PROGRAM_DATA/info.txt" "$1"; }
mtime() { stat -c %y "$1"; }
