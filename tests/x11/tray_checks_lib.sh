# Sourced by the tray's whole-program tests: starts the program with a scratch HOME and XDG
# folders and its test channel, reads the attached status menu from the channel's state lines and
# chooses its rows with a real click on the icon and real keys. Expects "work" to be a scratch
# folder the caller made and cleans up.
bin="${SNAPQUIL_BINARY_DIR:?}/bin/SnapquilVaxil"
[ -x "$bin" ] || { echo "FAIL: $bin is not built"; exit 1; }
for tool in xdotool import convert compare python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing"; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no display (the test script starts one with its tray)"; exit 1; }
app=""
info_py="$(dirname "${BASH_SOURCE[0]}")/info_txt.py"
data="$work/cfg/Ravelo Utilities/Snapquil"
mkdir -m 700 "$work/home" "$work/cfg" "$work/rt"

stop_app() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; fi
  app=""
}
fail() {
  echo "FAIL: $*"
  [ -f "$work/log" ] && tail -20 "$work/log"
  [ -f "$work/ctl/state" ] && grep -E '^(tray|menu|server|page|panel|history) ' "$work/ctl/state" | head -40
  exit 1
}
# start: the program with the stored settings of the scratch folders; returns once its icon docked.
start() {
  rm -rf "$work/ctl"
  mkdir -m 700 "$work/ctl"
  HOME="$work/home" XDG_CONFIG_HOME="$work/cfg" XDG_RUNTIME_DIR="$work/rt" QT_QPA_PLATFORM=xcb \
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/snapquil-test-bus SNAPQUIL_DIALOG_ANSWER=cancel \
    SNAPQUIL_TEST_CONTROL="$work/ctl" "$bin" >>"$work/log" 2>&1 &
  app=$!
  for _ in $(seq 100); do grep -q '^tray 1 ' "$work/ctl/state" 2>/dev/null && return 0; sleep 0.1; done
  fail "the icon did not dock in the tray"
}
# quit: ends the program as the session would (TERM), which stores the settings; status 0.
quit() {
  kill -TERM "$app"
  local status=0
  wait "$app" || status=$?
  app=""
  [ "$status" = 0 ] || fail "the program ended with status $status"
}
state() { sed -n "s/^$1 //p" "$work/ctl/state"; }
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
# row TAG: "check caption-in-hex" of the attached menu's row with that tag
row() { awk -v t="$1" '$1 == "menu" && $3 == t { print $4, $5 }' "$work/ctl/state"; }
wait_row() {  # wait_row TAG CHECK CAPTION
  local want
  want="$2 $(hex "$3")"
  for _ in $(seq 100); do [ "$(row "$1")" = "$want" ] && return 0; sleep 0.1; done
  fail "row $1 is '$(row "$1")', not '$want' ($3)"
}
# index TAG: the place (from 1) of the top-level row with that tag among the rows keys reach
index() {
  awk -v t="$1" '$1 == "menu" && $2 == 0 && ($3 != "-" || $5 != "-") { n++; if ($3 == t) { print n; exit } }' \
    "$work/ctl/state"
}
shown() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | wc -l; }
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
info() { python3 "$info_py" get "$data/info.txt" "$1"; }
mtime() { stat -c %y "$1"; }
