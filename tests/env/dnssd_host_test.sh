#!/usr/bin/env bash
# One test host: a service published with avahi-publish is resolved by avahi-browse on the same
# host, with its port and TXT record, and the host has no way out to the machine's network.
set -u
top=${SNAPQUIL_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
source "$top/scripts/env/netns.sh"
netns_init
netns_up solo || exit 1

fail() { echo "FAIL: $*"; exit 1; }

# Only lo inside, and no route anywhere but loopback.
links=$(netns_exec solo ip -o link show | awk -F': ' '{print $2}')
[ "$links" = "lo" ] || fail "unexpected interfaces: $links"
[ -z "$(netns_exec solo ip -4 route show)" ] || fail "the host has a route: $(netns_exec solo ip -4 route show)"

svc="solo-$$"
netns_spawn solo "$(netns_dir solo)/publish.log" avahi-publish -s "$svc" _sqvtest._tcp 4711 "k=v" "pw=a b"
line=$(netns_wait_service solo _sqvtest._tcp "$svc" 30) || fail "service not seen: $(cat "$(netns_dir solo)/publish.log")"
echo "$line"
IFS=';' read -r _ iface _ _ _ _ host addr port txt <<<"$line"
[ "$iface" = lo ] || fail "interface $iface"
[ "$host" = solo.local ] || fail "host $host"
[ "$addr" = 127.0.0.1 ] || fail "address $addr"
[ "$port" = 4711 ] || fail "port $port"
case "$txt" in *'"k=v"'*'"pw=a b"'* | *'"pw=a b"'*'"k=v"'*) ;; *) fail "txt $txt" ;; esac
echo "ok"
