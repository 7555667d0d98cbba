#!/usr/bin/env bash
# The whole program and its main window on a display with a window manager: the status menu's
# window item (through the test channel) opens the window on first start 230 x 376 and never wider
# than 230, closes it and opens it again with only one window in existence; the first-use "Yes"
# opens it on its pairing panel (436 high), and so does a later start in App mode with no partner.
# Sizes and hints as the X server reports them.
set -euo pipefail
# shellcheck source=/dev/null
source "$(dirname "$0")/../support/program.sh"
program_init --wm xdotool xwininfo xprop /usr/bin/python3

# start ANSWER: a fresh start (no settings) answering the first-use question with ANSWER.
start() {
  program_fresh
  program_start SNAPQUIL_DIALOG_ANSWER="$1"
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
program_order window
wait_mapped 1
id=$(mapped | head -1)
[ "$(client_size "$id")" = 230x376 ] || fail "first window is $(client_size "$id"), not 230x376"
xprop -id "$id" WM_NORMAL_HINTS | grep -q "program specified maximum size: 230 by" ||
  fail "maximum width is not 230: $(xprop -id "$id" WM_NORMAL_HINTS)"

# The item closes the open window and opens a new one; the closed one does not linger.
program_order window
wait_mapped 0
program_order window
wait_mapped 1
sleep 0.5
[ "$(windows | wc -l)" = 1 ] || fail "$(windows | wc -l) windows exist after close and reopen"
[ "$(client_size "$(mapped | head -1)")" = 230x376 ] || fail "the reopened window is not 230x376"
program_stop

# First start, "Yes": the window opens by itself, on its pairing panel.
start action
wait_mapped 1
[ "$(client_size "$(mapped | head -1)")" = 230x436 ] ||
  fail "after 'Yes' the window is $(client_size "$(mapped | head -1)"), not 230x436"
program_stop

# A later start in App mode with no partner: no question, the window opens on its pairing panel.
info="$PROGRAM_DATA/info.txt"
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
keep="$PROGRAM_WORK/keep"
cp -a "$PROGRAM_CFG" "$keep"
program_start XDG_CONFIG_HOME="$keep"
wait_mapped 1
[ "$(client_size "$(mapped | head -1)")" = 230x436 ] ||
  fail "in App mode the window is $(client_size "$(mapped | head -1)"), not 230x436"
grep -qF "MessageDialog: Is synchronizing Snapquil registered?" "$PROGRAM_LOG" &&
  fail "the first-use question was asked at a later start"
program_stop
echo PASS
