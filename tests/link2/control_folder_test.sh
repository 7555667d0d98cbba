#!/usr/bin/env bash
# The program takes test commands only from a folder of its own user with mode 0700 and no link
# on its path; it refuses any other with a log line and writes no state there. In a folder it
# accepts, a link in place of the state file is replaced (its target stays as it was) and a link
# in place of the command file is removed unread.
set -euo pipefail
bin="${SNAPQUIL_BINARY_DIR:?}/bin/SnapquilVaxil"
[ -x "$bin" ] || { echo "FAIL: $bin is not built"; exit 1; }
work=$(mktemp -d)
app=""
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -f "$work/log" ] && tail -20 "$work/log"
  exit 1
}

# start FOLDER: the program with the control folder FOLDER, a scratch settings folder, no display
# and no system bus (nothing reaches the machine's DNS-SD daemon).
start() {
  rm -rf "$work/cfg" "$work/rt"
  mkdir -m 700 "$work/cfg" "$work/rt"
  QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/cfg" XDG_RUNTIME_DIR="$work/rt" \
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/snapquil-test-bus SNAPQUIL_DIALOG_ANSWER=cancel \
    SNAPQUIL_TEST_CONTROL="$1" "$bin" >"$work/log" 2>&1 &
  app=$!
}
stop() {
  kill -TERM "$app"
  wait "$app" || fail "the program ended with status $?"
  app=""
}
wait_log() {  # wait_log TEXT SECS
  local i
  for i in $(seq $(($2 * 10))); do
    grep -qF -- "$1" "$work/log" && return 0
    kill -0 "$app" 2>/dev/null || fail "the program ended (waiting for '$1')"
    sleep 0.1
  done
  return 1
}

# Refused folders: each one gets its log line, and no state file appears in it.
mkdir -m 755 "$work/open"
mkdir -m 700 "$work/real" "$work/real/ctl" "$work/nobody"
ln -s "$work/real/ctl" "$work/link"
ln -s "$work/real" "$work/via"
chown 65534:65534 "$work/nobody" 2>/dev/null || echo "not root: the other owner's folder is left out"
cases=("open|mode 0755, not 0700" "link|is a symbolic link" "via/ctl|/via is a symbolic link")
[ "$(stat -c %u "$work/nobody")" = 65534 ] && cases+=("nobody|owned by user 65534")
for c in "${cases[@]}"; do
  folder="$work/${c%%|*}" why="${c#*|}"
  start "$folder"
  wait_log "TestControl: refused $folder: " 20 || fail "$folder was not refused"
  grep -qF -- "$why" "$work/log" || fail "$folder refused for another reason: $(grep TestControl "$work/log")"
  sleep 0.5  # more than two periods of the control timer
  [ ! -e "$folder/state" ] || fail "state written into the refused folder $folder"
  grep -qF "TestControl: on" "$work/log" && fail "the channel runs in spite of $folder"
  stop
done

# An accepted folder with links planted where the state and the command go.
ctl=$work/ctl
mkdir -m 700 "$ctl"
printf 'keep' >"$work/victim"
printf 'detect\n' >"$work/orders"
ln -s "$work/victim" "$ctl/state"
ln -s "$work/orders" "$ctl/command"
umask 000
start "$ctl"
umask 022
wait_log "TestControl: on" 20 || fail "the folder $ctl was not taken"
wait_log "TestControl: command refused: command is a symbolic link" 10 || fail "the command link was not refused"
for _ in $(seq 100); do [ -f "$ctl/state" ] && [ ! -L "$ctl/state" ] && break; sleep 0.1; done
[ -f "$ctl/state" ] && [ ! -L "$ctl/state" ] || fail "the state link was not replaced"
[ "$(stat -c %a "$ctl/state")" = 600 ] || fail "state has mode $(stat -c %a "$ctl/state")"
grep -q '^mode ' "$ctl/state" || fail "state lacks its mode line: $(cat "$ctl/state")"
[ "$(cat "$work/victim")" = keep ] || fail "the state link's target was written"
[ ! -e "$ctl/command" ] && [ ! -L "$ctl/command" ] || fail "the command link is still there"
[ "$(cat "$work/orders")" = detect ] || fail "the command link's target changed"
# A plain command file is still read and removed.
printf 'no-such-command\n' >"$ctl/command.tmp" && mv "$ctl/command.tmp" "$ctl/command"
wait_log "TestControl: unknown command" 10 || fail "the plain command file was not read"
for _ in $(seq 20); do [ -e "$ctl/command" ] || break; sleep 0.1; done
[ ! -e "$ctl/command" ] || fail "the command file was not removed"
stop
echo ok
