#!/usr/bin/env bash
# Faults between two copies in two namespaces. Before pairing, a hostile peer sends the App-mode
# copy's pairing channel garbage, a frame cut short, a 4 GB length and a stream of wrong pass codes:
# the copy shuts each guesser out after a few codes, draws a new code, answers none, and pairing
# with the right code still works. After pairing, the Sync-mode partner quits, a stranger's address
# tries the sync port in its place and is shut out, the partner returns and the link comes back;
# nothing stored is lost.
set -euo pipefail
source "${SNAPQUIL_SOURCE_DIR:?}/tests/link2/copies_lib.sh"
copies_init
netns_pair a b
copy_start s a 0 02:00:00:00:00:0a
copy_start p b 1 02:00:00:00:00:0b
peer="$SNAPQUIL_SOURCE_DIR/tests/link2/hostile_peer.py"
id=766178696c02000000000b

ctl p detect
wait_state p key_listening 1 30 || fail "no pairing service"
code0=$(state p passcode)
line=$(netns_wait_service a _snapquil-r2._tcp 02000000000b766178696c 30) || fail "pairing service not seen"
netns_exec a /usr/bin/python3 "$peer" pairing "$(netns_addr b)" "$(echo "$line" | cut -d';' -f9)" 12 \
  "$WORK/p/ctl/state" || fail "pairing channel gave way"
kill -0 "${COPY_PID[p]}" || fail "App copy ended"
[ "$(state p passcode)" != "$code0" ] || fail "no new code after repeated wrong codes"
[ "$(state p client)" = "- -" ] || fail "a guesser was recorded"

# The right code still pairs, once the pairing channel listens again.
ctl s detect
wait_state s devices 1 30 || fail "pairing service not listed"
for attempt in 1 2 3 4 5 6; do
  window_add s "$(state p passcode)"
  wait_state s sync_connected 1 12 && break
  wait_state s controls 1 10 || fail "pairing controls stayed disabled"
  sleep 1
done
wait_state s sync_connected 1 30 || fail "no pairing after the guessing"
wait_state p sync_connected 1 30 || fail "App copy did not take the connection"
sleep 3  # each side's pending clip crosses when a connection comes up; let its paste settle

printf 'kept through faults' >"$WORK/t1"
set_clipboard s "$WORK/t1"
wait_clip p "$(hex 'kept through faults')" 20 || fail "clip before the faults never arrived"

# The partner quits; the App copy listens again, for its partner only.
copy_stop s
wait_state p sync_connected 0 20 || fail "App copy kept a dead connection"
wait_state p sync_listening 1 30 || fail "App copy did not listen again"
line=$(netns_wait_service a _snapquil-s2._tcp "$id" 30) || fail "sync service gone"
ifc=$(netns_exec a ip -o -4 addr show | awk '$2 ~ /^sqv/ { print $2; exit }')
stranger="$(netns_addr a | cut -d. -f1-3).99"
netns_exec a ip addr add "$stranger/24" dev "$ifc"
netns_exec a /usr/bin/python3 "$peer" stranger "$(netns_addr b)" "$(echo "$line" | cut -d';' -f9)" "$stranger" ||
  fail "stranger let in"
netns_exec a ip addr del "$stranger/24" dev "$ifc"
wait_state p sync_listening 1 30 || fail "App copy stopped listening after the stranger"
[ "$(clips_with p "$(hex 'from a stranger')")" = 0 ] || fail "a stranger's clip was taken"

# The partner returns: the link comes back by itself and carries clips again.
copy_start s a 0 02:00:00:00:00:0a
wait_state s sync_connected 1 40 || fail "link did not come back"
wait_state p sync_connected 1 30 || fail "App copy did not take the connection again"
sleep 3
printf 'after the return' >"$WORK/t2"
set_clipboard p "$WORK/t2"
wait_clip s "$(hex 'after the return')" 20 || fail "no clip after the return"

# Nothing stored was lost: both keep the pairing, the App copy its clip, across a last restart.
copy_stop p
mapfile -t pi <"$(info_file p)"
[ "${pi[1]}" = "$id" ] || fail "App copy lost its partner: '${pi[1]}'"
copy_start p b 1 02:00:00:00:00:0b
[ "$(clips_with p "$(hex 'kept through faults')")" = 1 ] || fail "App copy lost a clip"
wait_state s sync_connected 1 40 || fail "link did not come back after the App copy's restart"
echo ok
