#!/usr/bin/env bash
# The program in Sync mode pairs with a phone-side peer speaking the sync and pairing protocol
# (phone_peer.py: python3-zeroconf and plistlib) and exchanges clips with it: the phone's text, XML
# text and three-item group arrive once each (the group as one clip whose items are pasted in
# turn), device information is answered, nothing of the phone's is sent back, and a text set on
# the desktop's clipboard reaches the phone. Then the phone sends garbage, a frame cut short and
# a 4 GB length: the program closes or loses the connection, connects again by itself, keeps what
# it had and takes the next clip. The phone calls itself "Kit<line break>chen <b>&x": the name is
# stored and shown as one line of plain text.
set -euo pipefail
source "${SNAPQUIL_SOURCE_DIR:?}/tests/link2/copies_lib.sh"
copies_init
/usr/bin/python3 -c 'import zeroconf' 2>/dev/null ||
  fail "python3-zeroconf is not installed (scripts/install-deps.sh installs it)"
netns_pair a b
copy_start s a 0 02:00:00:00:00:0a
mkdir -m 700 "$WORK/phone"
convert -size 12x9 xc:'#2040c0' "$WORK/phone/pic.png"
netns_spawn b "$WORK/phone.log" /usr/bin/python3 "$SNAPQUIL_SOURCE_DIR/tests/link2/phone_peer.py" \
  "$(netns_addr b)" "$WORK/phone" $'Kit\nchen <b>&x'
phone=$NETNS_LAST_PID

ctl s detect
for _ in $(seq 300); do [ -s "$WORK/phone/code" ] && break; sleep 0.1; done
[ -s "$WORK/phone/code" ] || { cat "$WORK/phone.log"; fail "the phone drew no code"; }
wait_state s devices 1 30 || fail "the phone's pairing service was not listed"
window_add s "$(cat "$WORK/phone/code")"
wait_state s sync_connected 1 40 || { cat "$WORK/phone.log"; fail "no sync connection to the phone"; }
mapfile -t si <"$(info_file s)"
[ "${si[2]}" = 'Kitchen <b>&x' ] && [ "${si[3]}" = 766178696c02000000cafe ] || fail "server saved as '${si[2]}' '${si[3]}'"
wait_state s page 1 20 || fail "the window does not show the paired page"
[ "$(state s name)" = "$(hex 'Kitchen <b>&x')" ] || fail "the window shows the name as '$(state s name)'"

for _ in $(seq 200); do [ -e "$WORK/phone/sent" ] && break; sleep 0.1; done
[ -e "$WORK/phone/sent" ] || { cat "$WORK/phone.log"; fail "the phone sent nothing"; }
wait_clip s "$(hex 'group one')" 20 || fail "the group never arrived"
for t in 'hello from the phone' 'xml from the phone' 'group one'; do
  wait_clip s "$(hex "$t")" 10 || fail "'$t' never arrived"
  [ "$(clips_with s "$(hex "$t")")" = 1 ] || fail "'$t' listed more than once"
done
grep -q "^clip 0 3 $(hex 'group one')\$" "$WORK/s/ctl/state" || fail "the group is not one clip of three items"
[ "$(clips_with s "$(hex 'group three')")" = 0 ] || fail "a group item became a clip of its own"
# The group's items are pasted one after another; the last one, a text, starts on a new line.
wait_state s paste_jobs 0 20 || fail "paste jobs left"
[ "$(get_clipboard s)" = $'\ngroup three' ] || fail "last paste left '$(get_clipboard s)'"

printf 'hello from the desktop' >"$WORK/d1"
sleep 1  # a clipboard change within one watcher period of the paste would count as ours
set_clipboard s "$WORK/d1"
printf 'hello from the desktop' >"$WORK/phone/desktop.tmp" && mv "$WORK/phone/desktop.tmp" "$WORK/phone/desktop"
for _ in $(seq 900); do [ -e "$WORK/phone/faults" ] || ! kill -0 "$phone" 2>/dev/null && break; sleep 0.1; done
wait_clip s "$(hex 'back after faults')" 20 || { cat "$WORK/phone.log"; fail "no clip after the phone's faults"; }
# Nothing received before the faults was lost, and the program still runs.
for t in 'hello from the phone' 'xml from the phone' 'group one' 'hello from the desktop'; do
  [ "$(clips_with s "$(hex "$t")")" = 1 ] || fail "'$t' lost or doubled after the faults"
done
[ "$(clips_with s "$(hex 'cut short')")" = 0 ] || fail "a cut frame became a clip"
touch "$WORK/phone/done"
status=0
for _ in $(seq 600); do kill -0 "$phone" 2>/dev/null || break; sleep 0.1; done
wait "$phone" || status=$?
[ "$status" = 0 ] && [ -e "$WORK/phone/received" ] || { cat "$WORK/phone.log"; fail "phone peer: status $status"; }
echo ok
