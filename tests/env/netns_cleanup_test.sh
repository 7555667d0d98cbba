#!/usr/bin/env bash
# A test run leaves nothing behind however it ends: normal exit and SIGTERM clean up through the
# trap; after SIGKILL the next run removes the leftovers of the dead one.
set -u
top=${SNAPQUIL_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
source "$top/scripts/env/netns.sh"
netns_require_root
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
fail() { echo "FAIL: $*"; status=1; }

# The child sets up a pair with a program in each host, writes what it made, then ends as told.
cat >"$scratch/child.sh" <<'CHILD'
source "$1/scripts/env/netns.sh"
netns_init
netns_pair a b || exit 1
netns_spawn a /dev/null sleep 300
netns_spawn b /dev/null sleep 300
{ echo "$NETNS_RUN"; cat "$(netns_dir a)/pids" "$(netns_dir b)/pids"; } >"$2.tmp"
mv "$2.tmp" "$2"
[ "$3" = exit ] && exit 0
netns_exec a sleep 300 &
wait $!
CHILD

mounts_before=$(grep -c -E ' /run/avahi-daemon | /etc/avahi/services ' /proc/self/mountinfo)
for end in exit term kill; do
  info="$scratch/$end.info"
  bash "$scratch/child.sh" "$top" "$info" "$end" >"$scratch/$end.log" 2>&1 &
  child=$!
  for i in $(seq 1 300); do [ -e "$info" ] && break; kill -0 $child 2>/dev/null || break; sleep 0.1; done
  if [ ! -e "$info" ]; then fail "($end) child did not set up: $(cat "$scratch/$end.log")"; continue; fi
  run=$(head -1 "$info")
  pids=$(tail -n +2 "$info")
  case $end in
    term) kill -TERM $child ;;
    kill) kill -KILL $child ;;
  esac
  wait $child 2>/dev/null
  if [ $end = kill ]; then
    # Left behind on purpose; the next run must clear them (a test running beside this one may
    # already have done so).
    ip netns list | grep -q "^$run-" || echo "note: another run reaped the leftovers first"
    ( netns_init )
  fi
  left=$(ip netns list | grep "^$run-")
  [ -z "$left" ] || fail "($end) namespaces left: $left"
  for p in $pids; do
    if kill -0 "$p" 2>/dev/null && [ "$(ps -o stat= -p "$p" | cut -c1)" != Z ]; then
      fail "($end) process $p left: $(ps -o cmd= -p "$p")"
    fi
  done
  [ ! -e "$NETNS_STATE_ROOT/$run" ] || fail "($end) state folder left"
  echo "done ($end)"
done
mounts_after=$(grep -c -E ' /run/avahi-daemon | /etc/avahi/services ' /proc/self/mountinfo)
[ "$mounts_before" = "$mounts_after" ] || fail "mounts changed: $mounts_before -> $mounts_after"
exit $status
