#!/usr/bin/env bash
# Two test hosts joined by a veth pair: what one host publishes, the other resolves to the
# publisher's address, for every mix of avahi and python3-zeroconf that later tests rely on.
set -u
top=${SNAPQUIL_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
source "$top/scripts/env/netns.sh"
netns_init
netns_pair a b || exit 1
peer="$top/tests/env/zeroconf_peer.py"

status=0
fail() { echo "FAIL: $*"; status=1; }
/usr/bin/python3 -c 'import zeroconf' 2>/dev/null || {
  echo "FAIL: python3-zeroconf is not installed (scripts/install-deps.sh installs it)"
  exit 1
}

addr_a=$(netns_addr a)
addr_b=$(netns_addr b)
# Each host reaches the other directly over TCP, as a paired program will.
netns_spawn b "$(netns_dir b)/listen.log" /usr/bin/python3 -c '
import socket, sys
s = socket.socket(); s.bind((sys.argv[1], 5001)); s.listen(1); print("up", flush=True)
c, _ = s.accept(); c.sendall(b"hello from b")' "$addr_b"
for i in $(seq 1 50); do grep -q up "$(netns_dir b)/listen.log" && break; sleep 0.1; done
got=$(netns_exec a /usr/bin/python3 -c '
import socket, sys
print(socket.create_connection((sys.argv[1], 5001), timeout=10).recv(100).decode())' "$addr_b")
[ "$got" = "hello from b" ] || fail "a cannot reach b: $got"

# publisher-tool  publisher  browser-tool  browser
cases=(
  "avahi a avahi b"
  "avahi b avahi a"
  "zeroconf a avahi b"
  "avahi a zeroconf b"
)
for c in "${cases[@]}"; do
  read -r ptool phost btool bhost <<<"$c"
  svc="$ptool-$phost-$btool-$$"
  log="$(netns_dir "$phost")/$svc.log"
  paddr=$(netns_addr "$phost")
  if [ "$ptool" = avahi ]; then
    netns_spawn "$phost" "$log" avahi-publish -s "$svc" _sqvtest._tcp 5000 "id=$svc"
  else
    netns_spawn "$phost" "$log" /usr/bin/python3 "$peer" publish "$svc" _sqvtest._tcp 5000 "$paddr" "id=$svc"
  fi
  pub=$NETNS_LAST_PID
  if [ "$btool" = avahi ]; then
    if line=$(netns_wait_service "$bhost" _sqvtest._tcp "$svc" 30); then
      IFS=';' read -r _ iface _ _ _ _ _ addr port txt <<<"$line"
      [ "$addr:$port" = "$paddr:5000" ] || fail "($c) resolved $addr:$port"
      [ "$txt" = "\"id=$svc\"" ] || fail "($c) txt $txt"
      case "$iface" in sqv*) ;; *) fail "($c) seen on $iface" ;; esac
    else
      fail "($c) not seen; publisher log: $(cat "$log")"
    fi
  else
    if out=$(netns_exec "$bhost" /usr/bin/python3 "$peer" browse _sqvtest._tcp "$svc" 30); then
      read -r _ addr port txt <<<"$out"
      [ "$addr:$port" = "$paddr:5000" ] || fail "($c) resolved $addr:$port"
      [ "$txt" = "id=$svc" ] || fail "($c) txt $txt"
    else
      fail "($c) not seen; publisher log: $(cat "$log")"
    fi
  fi
  echo "done ($c)"
  kill "$pub" 2>/dev/null
  wait "$pub" 2>/dev/null
done
exit $status
