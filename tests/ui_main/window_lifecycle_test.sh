#!/usr/bin/env bash
# The whole program and its main window on a display with a window manager: the status menu's
# window item (through the test channel) opens the window on first start 230 x 376 and never wider
# than 230, closes it and opens it again with only one window in existence; the first-use "Yes"
# opens it on its pairing panel (436 high), and so does a later start in App mode with no partner.
# Sizes and hints as the X server reports them.
set -euo pipefail
bin="${SNAPQUIL_BINARY_DIR:?}/bin/SnapquilVaxil"
[ -x "$bin" ] || { echo "FAIL: $bin is not built"; exit 1; }
for tool in xdotool xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing"; exit 1; }
done
# shellcheck source=/dev/null
source "$(dirname "$0")/../../scripts/env/display.sh"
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

# start ANSWER: a fresh start (no settings) answering the first-use question with ANSWER.
start() {
  rm -rf "$work/cfg" "$work/rt" "$work/ctl"
  mkdir -m 700 "$work/cfg" "$work/rt" "$work/ctl"
  XDG_CONFIG_HOME="$work/cfg" XDG_RUNTIME_DIR="$work/rt" QT_QPA_PLATFORM=xcb \
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/snapquil-test-bus SNAPQUIL_DIALOG_ANSWER="$1" \
    SNAPQUIL_TEST_CONTROL="$work/ctl" "$bin" >"$work/log" 2>&1 &
  app=$!
  for _ in $(seq 100); do [ -f "$work/ctl/state" ] && return 0; sleep 0.1; done
  fail "the test channel did not start"
}
stop() {
  kill -TERM "$app"
  wait "$app" || fail "the program ended with status $?"
  app=""
}
order() {  # order LINE: one command for the test channel, taken within a second
  printf '%s\n' "$1" >"$work/ctl/command.new"
  mv "$work/ctl/command.new" "$work/ctl/command"
  for _ in $(seq 50); do [ ! -e "$work/ctl/command" ] && return 0; sleep 0.1; done
  fail "the command '$1' was not taken"
}
windows() { xdotool search --name '^Snapquil Vaxil$' 2>/dev/null || true; }
mapped() { xdotool search --onlyvisible --name '^Snapquil Vaxil$' 2>/dev/null || true; }
wait_mapped() {  # wait_mapped COUNT
  for _ in $(seq 100); do [ "$(mapped | wc -l)" = "$1" ] && return 0; sleep 0.1; done
  fail "expected $1 shown window(s), have $(mapped | wc -l)"
}
field() { xwininfo -id "$1" | sed -n "s/^ *$2: *//p"; }
client_size() {  # client_size ID: "WIDTHxHEIGHT" once it has stopped changing
  local last="" now
  for _ in $(seq 30); do
    now="$(field "$1" Width)x$(field "$1" Height)"
    [ "$now" = "$last" ] && { echo "$now"; return; }
    last=$now
    sleep 0.2
  done
  echo "$last"
}

# First start, "Later": no window until the status menu's item opens it.
start cancel
sleep 1
[ -z "$(mapped)" ] || fail "a window opened at a first start answered 'Later'"
order window
wait_mapped 1
id=$(mapped | head -1)
[ "$(client_size "$id")" = 230x376 ] || fail "first window is $(client_size "$id"), not 230x376"
xprop -id "$id" WM_NORMAL_HINTS | grep -q "program specified maximum size: 230 by" ||
  fail "maximum width is not 230: $(xprop -id "$id" WM_NORMAL_HINTS)"

# The item closes the open window and opens a new one; the closed one does not linger.
order window
wait_mapped 0
order window
wait_mapped 1
sleep 0.5
[ "$(windows | wc -l)" = 1 ] || fail "$(windows | wc -l) windows exist after close and reopen"
[ "$(client_size "$(mapped | head -1)")" = 230x376 ] || fail "the reopened window is not 230x376"
stop

# First start, "Yes": the window opens by itself, on its pairing panel.
start action
wait_mapped 1
[ "$(client_size "$(mapped | head -1)")" = 230x436 ] ||
  fail "after 'Yes' the window is $(client_size "$(mapped | head -1)"), not 230x436"
stop

# A later start in App mode with no partner: no question, the window opens on its pairing panel.
info="$work/cfg/Ravelo Utilities/Snapquil/info.txt"
[ -f "$info" ] || fail "no info.txt after the first start"
/usr/bin/python3 - "$info" <<'PY' || fail "info.txt is not as expected"
import sys
path = sys.argv[1]
lines = open(path).read().split("\n")
version = 6 + 2 * (int(lines[5]) + 1)
clients = version + 9  # after the window lines and an empty line
assert lines[version] == "6", lines[version]
mode = clients + 1 + 2 * (int(lines[clients]) + 1)
lines[mode] = "1"
open(path, "w").write("\n".join(lines))
PY
keep="$work/keep"
cp -a "$work/cfg" "$keep"
rm -rf "$work/rt" "$work/ctl"
mkdir -m 700 "$work/rt" "$work/ctl"
XDG_CONFIG_HOME="$keep" XDG_RUNTIME_DIR="$work/rt" QT_QPA_PLATFORM=xcb \
  DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/snapquil-test-bus SNAPQUIL_DIALOG_ANSWER=cancel \
  SNAPQUIL_TEST_CONTROL="$work/ctl" "$bin" >"$work/log" 2>&1 &
app=$!
wait_mapped 1
[ "$(client_size "$(mapped | head -1)")" = 230x436 ] ||
  fail "in App mode the window is $(client_size "$(mapped | head -1)"), not 230x436"
grep -q "MessageDialog:" "$work/log" && fail "a question was asked at a later start"
stop
echo PASS
