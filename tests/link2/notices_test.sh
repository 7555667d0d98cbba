#!/usr/bin/env bash
# What the whole program tells the user when its link cannot work by itself, with the bus and
# avahi-daemon of a one-host network namespace. In App mode without the daemon: told once, and no
# pass code until the daemon runs; then the code comes, goes while the daemon is stopped again and
# a new one comes with it. Paired in App mode with a device whose presence another host announces
# than the one kept with the pairing: every connection is refused, the user told once.
set -euo pipefail
source "${SNAPQUIL_SOURCE_DIR:?}/scripts/env/netns.sh"
source "$SNAPQUIL_SOURCE_DIR/tests/support/program.sh"
netns_init
program_init --wm /usr/bin/python3 avahi-publish avahi-browse
trap '_program_cleanup; netns_cleanup' EXIT
info_py="$SNAPQUIL_SOURCE_DIR/tests/x11/info_txt.py"
PROGRAM_FAIL_STATE='^(mode|passcode|digits|page|panel|key_listening|sync_)'

told() { grep -cF "MessageDialog: $1" "$PROGRAM_LOG" || true; }
wait_told() {  # wait_told TEXT SECS
  for _ in $(seq $(($2 * 10))); do [ "$(told "$1")" -ge 1 ] && return 0; sleep 0.1; done
  fail "the user was never told '$1'"
}
missing="The local network service avahi-daemon is not running."

netns_up h || fail "no namespace"
netns_avahi_stop h || fail "the daemon did not stop"

# A first start makes the settings; the next ones are in App mode.
program_start
program_stop
python3 "$info_py" app "$PROGRAM_DATA/info.txt"

# No daemon on the bus: told once; the pass-code page shows no digits and there is no code.
program_start DBUS_SYSTEM_BUS_ADDRESS="$(netns_bus h)"
wait_told "$missing" 20
program_wait_state '^page 2$'
program_wait_state '^panel 1$'
[ "$(program_state passcode)" = - ] || fail "a pass code without the daemon: $(program_state passcode)"
[ "$(program_state digits)" = - ] || fail "digits shown without the daemon: $(program_state digits)"

# The daemon comes: the code is drawn and shown.
netns_avahi_start h || fail "the daemon did not start"
program_wait_state '^passcode [0-9]{4}$' 30 "no pass code once the daemon runs"
first=$(program_state passcode)
program_wait_state "^digits $(program_hex "$first")\$" 10 "the window does not show the code $first"

# Stopped again: the code goes; back again: a new one.
netns_avahi_stop h || fail "the daemon did not stop"
program_wait_state '^digits -$' 10 "the code stays shown without the daemon"
netns_avahi_start h || fail "the daemon did not start"
program_wait_state '^key_listening 1$' 30 "the pairing service is not listened for again"
second=$(program_state passcode)
[ "$second" != "$first" ] || fail "the same code $first again"
program_wait_state "^digits $(program_hex "$second")\$" 10 "the window does not show the code $second"
[ "$(told "$missing")" = 1 ] || fail "told $(told "$missing") times that the daemon is missing"
program_stop

# Paired with the device "Phone" on phone.local; its presence now comes from rogue.local.
id=766178696c020000000bad
python3 "$info_py" app "$PROGRAM_DATA/info.txt" Phone "$id"
printf 'SnapquilVaxil partner hosts 1\n%s\tphone.local\n' "$id" >"$PROGRAM_DATA/PartnerPins.txt"
netns_spawn h "$PROGRAM_WORK/address.log" avahi-publish -a -R rogue.local 127.0.0.5
netns_spawn h "$PROGRAM_WORK/presence.log" avahi-publish -s -H rogue.local "$id" _snapquil-c2._tcp 4000
program_start DBUS_SYSTEM_BUS_ADDRESS="$(netns_bus h)"
program_wait_state '^sync_listening 1$' 30 "the sync service is not listened for"
port=$(netns_wait_service h _snapquil-s2._tcp "$id" 30 | cut -d';' -f9) || fail "the sync service is not announced"
netns_wait_service h _snapquil-c2._tcp "$id" 30 >/dev/null || fail "the other host's presence is not announced"

# connect N: N connections to the sync port, each of which the program must close unanswered.
connect() {
  /usr/bin/python3 - "$port" "$1" <<'PY' || fail "a connection was not refused"
import socket, sys, time
port, count = int(sys.argv[1]), int(sys.argv[2])
for _ in range(count):
    deadline = time.time() + 20
    while True:
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=5)
            break
        except OSError:
            if time.time() > deadline:
                sys.exit("nothing listens on %d" % port)
            time.sleep(0.1)
    s.settimeout(20)
    if s.recv(1) != b"":
        sys.exit("the program answered a refused connection")
    s.close()
PY
}
elsewhere='The link to "Phone" does not connect: the device is now announced by rogue.local, not by phone.local'
# Refused as no presence address until the program has resolved the other host's announcement.
for _ in $(seq 50); do
  connect 1
  [ "$(told "$elsewhere")" -ge 1 ] && break
done
wait_told "$elsewhere" 1
connect 3
[ "$(told "$elsewhere")" = 1 ] || fail "told $(told "$elsewhere") times of the other host"
[ "$(program_state sync_connected)" = 0 ] || fail "a sync connection from the other host's side"
program_stop
echo PASS
