#!/usr/bin/env bash
# Two hosts announce the paired phone's sync service (claim_peer.py: "phone.local" and
# "rogue.local", the same pairing id): the program in Sync mode connects to neither, says why in
# its log, and connects to the phone once the other host withdraws. The paired host is kept with
# the pairing: after a restart the other host alone is refused too.
set -euo pipefail
source "${SNAPQUIL_SOURCE_DIR:?}/tests/link2/copies_lib.sh"
copies_init
/usr/bin/python3 -c 'import zeroconf' 2>/dev/null ||
  { echo "FAIL: python3-zeroconf is not installed (scripts/install-deps.sh installs it)"; exit 1; }
netns_pair a b
# The rogue's own address on b's side of the link.
ifb=$(netns_exec b ip -o -4 addr show | awk '/ sqv/ { print $2; exit }')
rogue_addr=$(netns_addr b | awk -F. '{ printf "%s.%s.%s.3", $1, $2, $3 }')
netns_exec b ip addr add "$rogue_addr/24" dev "$ifb"
copy_start s a 0 02:00:00:00:00:0a
p=$WORK/peer
mkdir -m 700 "$p"
netns_spawn b "$WORK/peer.log" /usr/bin/python3 "$SNAPQUIL_SOURCE_DIR/tests/link2/claim_peer.py" \
  "$(netns_addr b)" "$rogue_addr" "$p"
peer=$NETNS_LAST_PID

peer_fail() { echo "--- peer"; cat "$WORK/peer.log"; fail "$@"; }
wait_file() {  # wait_file FILE SECS
  local i
  for i in $(seq $(($2 * 10))); do [ -e "$1" ] && return 0; sleep 0.1; done
  return 1
}
logged() { grep -c -- "$1" "$WORK/s/log" 2>/dev/null || true; }
wait_logged() {  # wait_logged TEXT SECS
  local i
  for i in $(seq $(($2 * 10))); do [ "$(logged "$1")" -ge 1 ] && return 0; sleep 0.1; done
  return 1
}
command_peer() { printf 1 >"$p/$1.tmp" && mv "$p/$1.tmp" "$p/$1"; }
connections() { cat "$p/phone-connections" 2>/dev/null || echo 0; }
no_rogue() { [ ! -e "$p/rogue-connected" ] || peer_fail "the rogue got a connection from $(cat "$p/rogue-connected")"; }

ctl s detect
wait_file "$p/code" 30 || peer_fail "the peer drew no code"
wait_state s devices 1 30 || peer_fail "the pairing service was not listed"
window_add s "$(cat "$p/code")"
wait_file "$p/paired" 40 || peer_fail "no pairing"

# Paired with phone.local: the rogue alone is refused, then both together.
wait_logged "announced by rogue.local, not by the paired host phone.local" 30 ||
  peer_fail "the rogue's lone claim was not refused"
wait_logged "two hosts announce the partner's service" 30 || peer_fail "two claims were not noticed"
sleep 5
[ "$(connections)" = 0 ] || peer_fail "connected to the phone while two hosts claimed it"
no_rogue
[ "$(state s sync_connected)" = 0 ] || peer_fail "a sync connection while two hosts claim the name"

command_peer rogue-off
for _ in $(seq 300); do [ "$(connections)" -ge 1 ] && break; sleep 0.1; done
[ "$(connections)" -ge 1 ] || peer_fail "no connection to the phone once the rogue withdrew"
wait_state s sync_connected 1 20 || peer_fail "the program does not show the connection"
no_rogue

# A new start keeps the paired host: the other host alone is refused, then both together, and the
# phone is taken once the other withdraws.
pins="$WORK/s/cfg/Ravelo Utilities/Snapquil/PartnerPins.txt"
grep -q "$(printf '\t')phone\.local\.\?\$" "$pins" || fail "the paired host was not kept: $(cat "$pins" 2>&1)"
copy_stop s
command_peer phone-off
command_peer rogue-on
sleep 3
before=$(connections)
copy_start s a 0 02:00:00:00:00:0a
wait_logged "announced by rogue.local, not by the paired host phone.local" 30 ||
  peer_fail "the rogue's lone claim was not refused after the restart"
command_peer phone-on
wait_logged "two hosts announce the partner's service" 30 || peer_fail "two claims were not noticed after the restart"
sleep 5
[ "$(connections)" = "$before" ] || peer_fail "connected to the phone while two hosts claimed it (restart)"
no_rogue
[ "$(logged "PartnerPins")" = 0 ] || fail "the kept pin was not read cleanly"
command_peer rogue-off
for _ in $(seq 300); do [ "$(connections)" -gt "$before" ] && break; sleep 0.1; done
[ "$(connections)" -gt "$before" ] || peer_fail "no connection to the phone after the restart"
no_rogue

command_peer done
status=0
for _ in $(seq 100); do kill -0 "$peer" 2>/dev/null || break; sleep 0.1; done
wait "$peer" || status=$?
[ "$status" = 0 ] || peer_fail "peer ended with status $status"
copy_stop s
echo ok
