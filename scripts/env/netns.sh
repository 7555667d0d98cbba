# Test "hosts" for DNS-SD and network tests: Linux network namespaces, each with its own D-Bus
# system bus and avahi-daemon. Nothing here ever has a link to the machine's real interfaces, so no
# mDNS packet can leave the machine.
#
# Sourced use (from a *_test.sh; needs root, see netns_require_root):
#
#   source "$SNAPQUIL_SOURCE_DIR/scripts/env/netns.sh"
#   netns_init                      # root check, reaps stale leftovers, sets the cleanup trap
#   netns_up solo                   # one host: lo only, avahi on lo
#   netns_pair a b                  # two hosts joined by a veth pair, avahi on the veth
#   netns_exec a avahi-browse -rpt _x._tcp     # run a command in host a (its bus is set)
#   netns_spawn a "$log" prog args  # start a background command in host a; PID in NETNS_LAST_PID
#   netns_addr b                    # host b's IPv4 address on the pair (for direct connects)
#   netns_wait_service b _x._tcp NAME [SECS]   # wait until b resolves NAME, print its line
#   netns_avahi_restart a           # stop a's avahi-daemon by PID, start it again, same config
#   netns_avahi_stop a / netns_avahi_start a   # the same in two steps (programs keep running)
#   netns_down a                    # stop a's daemons by PID and delete it (cleanup does all)
#
# Two copies of the program, each on its own host, that must find and pair with each other:
#
#   netns_init
#   netns_pair a b
#   netns_spawn a "$dir/a.log" env HOME="$dir/a" QT_QPA_PLATFORM=offscreen "$SNAPQUIL_BINARY_DIR/bin/SnapquilVaxil"
#   pid_a=$NETNS_LAST_PID
#   netns_spawn b "$dir/b.log" env HOME="$dir/b" QT_QPA_PLATFORM=offscreen "$SNAPQUIL_BINARY_DIR/bin/SnapquilVaxil"
#   ...wait for what the logs or a browse show, with a generous timeout...
#   # the EXIT trap stops both programs, both daemons and both namespaces.
#
# Each copy needs its own HOME (settings, clip store). A copy that needs the X display can use it
# from inside a namespace: DISPLAY's filesystem socket is reachable from every namespace.
#
# Command use, for a test program that runs whole inside a host (a gtest binary, for instance):
#
#   bash scripts/env/netns.sh host -- CMD...   # CMD runs in a fresh one-host namespace
#   bash scripts/env/netns.sh pair -- CMD...   # CMD runs in host a of a fresh pair; the peer is
#                                               # reachable as $SNAPQUIL_PEER_NETNS (namespace name),
#                                               # $SNAPQUIL_PEER_BUS (its bus) and $SNAPQUIL_PEER_ADDR
#
# CMD may stop and start a host's avahi-daemon of its own run (host a when HOST is left out):
#
#   bash scripts/env/netns.sh avahi-stop|avahi-start|avahi-restart [HOST]
#
# Namespace names carry a per-run prefix (sqvt-<pid>-<random>-NAME), so parallel tests never
# collide, and netns_init removes the namespaces of runs whose shell has died (a test killed by a
# timeout cannot run its trap).

NETNS_STATE_ROOT=${SNAPQUIL_NETNS_DIR:-/tmp/sqvt-netns}
NETNS_RUN=""
NETNS_NAMES=()
NETNS_LAST_PID=""

_netns_log() { echo "netns: $*" >&2; }

# The full namespace name of a short test name.
netns_name() { echo "$NETNS_RUN-$1"; }
netns_dir() { echo "$NETNS_STATE_ROOT/$NETNS_RUN/$1"; }

# The bus address for a host, for programs started by other means than netns_exec.
netns_bus() { echo "unix:path=$(netns_dir "$1")/bus"; }

netns_addr() { cat "$(netns_dir "$1")/addr" 2>/dev/null; }

# Not root: a failure, unless SNAPQUIL_SKIP_ROOT_TESTS=1 asks to skip (exit 77) the tests that
# need root. A missing tool is always a failure: scripts/install-deps.sh installs them all.
netns_require_root() {
  if [ "$(id -u)" -ne 0 ]; then
    if [ "${SNAPQUIL_SKIP_ROOT_TESTS:-}" = 1 ]; then
      echo "skipped: network namespaces need root (SNAPQUIL_SKIP_ROOT_TESTS=1)"
      exit 77
    fi
    echo "FAIL: network namespaces need root; run the tests as root, or set SNAPQUIL_SKIP_ROOT_TESTS=1 to skip the tests that need it"
    exit 1
  fi
  local t
  for t in ip unshare dbus-daemon avahi-daemon; do
    if ! command -v "$t" >/dev/null 2>&1; then
      echo "FAIL: $t is not installed (scripts/install-deps.sh installs it)"
      exit 1
    fi
  done
}

# Stops a PID: TERM, a few seconds' grace, then KILL. Works for non-children too.
_netns_stop_pid() {
  local pid=$1 i
  kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for i in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    # A zombie child counts as alive until reaped.
    if [ "$(ps -o stat= -p "$pid" 2>/dev/null | cut -c1)" = "Z" ]; then break; fi
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
  wait "$pid" 2>/dev/null || true
}

# Stops every process still inside a namespace (they are found by PID through the kernel, so no
# process outside it can be hit), then deletes the namespace.
_netns_destroy() {
  local ns=$1 pid
  for pid in $(ip netns pids "$ns" 2>/dev/null); do _netns_stop_pid "$pid"; done
  for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null || true; done
  ip netns delete "$ns" 2>/dev/null || true
}

# Removes namespaces and state left by runs whose shell is gone.
netns_reap_stale() {
  local ns pid
  for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep '^sqvt-[0-9]*-[0-9]*-'); do
    pid=$(echo "$ns" | cut -d- -f2)
    if ! kill -0 "$pid" 2>/dev/null; then
      _netns_log "removing stale namespace $ns"
      _netns_destroy "$ns"
    fi
  done
  if [ -d "$NETNS_STATE_ROOT" ]; then
    for ns in "$NETNS_STATE_ROOT"/sqvt-*; do
      [ -d "$ns" ] || continue
      pid=$(basename "$ns" | cut -d- -f2)
      kill -0 "$pid" 2>/dev/null || rm -rf "$ns"
    done
  fi
}

netns_init() {
  netns_require_root
  NETNS_RUN="sqvt-$BASHPID-$RANDOM$RANDOM"
  mkdir -p "$NETNS_STATE_ROOT/$NETNS_RUN"
  echo 0 >"$NETNS_STATE_ROOT/$NETNS_RUN/links"
  netns_reap_stale
  trap netns_cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# Creates the namespace itself: lo up, no IPv6, nothing else.
_netns_create() {
  local name=$1 ns dir
  [ -n "$NETNS_RUN" ] || { _netns_log "netns_init first"; return 1; }
  case "$name" in
    *[!a-z0-9]* | "") _netns_log "host names are lower-case letters and digits: '$name'"; return 1 ;;
  esac
  ns=$(netns_name "$name")
  dir=$(netns_dir "$name")
  ip netns add "$ns" || return 1
  NETNS_NAMES+=("$name")
  mkdir -p "$dir/run" "$dir/services"
  ip netns exec "$ns" ip link set lo up
  ip netns exec "$ns" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1 \
    >/dev/null 2>&1 || true
}

# Refuses to start a daemon unless the namespace holds only lo and our own veth ends: a guard
# against ever announcing on a real interface.
_netns_check_isolated() {
  local ns=$1 ifc
  for ifc in $(ip netns exec "$ns" ip -o link show | awk -F': ' '{print $2}' | cut -d@ -f1); do
    case "$ifc" in
      lo | sqv*) ;;
      *) _netns_log "$ns has a foreign interface '$ifc'; not starting avahi"; return 1 ;;
    esac
  done
}

_netns_wait_file() {
  local file=$1 text=$2 secs=$3 pid=$4 i
  for i in $(seq 1 $((secs * 10))); do
    if [ -z "$text" ]; then [ -e "$file" ] && return 0; else grep -q "$text" "$file" 2>/dev/null && return 0; fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Starts the host's bus and avahi-daemon on the given interfaces (comma-separated).
_netns_services() {
  local name=$1 ifaces=$2 ns dir pid
  ns=$(netns_name "$name")
  dir=$(netns_dir "$name")
  _netns_check_isolated "$ns" || return 1

  cat >"$dir/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow receive_sender="*"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
EOF
  ip netns exec "$ns" dbus-daemon --nofork --nopidfile --nosyslog --config-file="$dir/bus.conf" \
    </dev/null >"$dir/bus.log" 2>&1 &
  pid=$!
  echo "$pid" >>"$dir/pids"
  if ! _netns_wait_file "$dir/bus" "" 10 "$pid"; then
    _netns_log "D-Bus for $name did not start:"; cat "$dir/bus.log" >&2; return 1
  fi

  cat >"$dir/avahi.conf" <<EOF
[server]
host-name=$name
use-ipv4=yes
use-ipv6=no
allow-interfaces=$ifaces
enable-dbus=yes
ratelimit-interval-usec=100000
ratelimit-burst=10000
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
publish-aaaa-on-ipv4=no
publish-a-on-ipv6=no
[reflector]
enable-reflector=no
[rlimits]
EOF
  _netns_avahi_launch "$name"
}

# Starts the host's avahi-daemon with the config in its folder and waits for it to be up. The
# daemon's PID is kept in avahi.pid (and in pids, where netns_down finds it).
_netns_avahi_launch() {
  local name=$1 ns dir pid old
  ns=$(netns_name "$name")
  dir=$(netns_dir "$name")
  _netns_check_isolated "$ns" || return 1
  # A daemon that was killed leaves its pid file; a stale one would stop the new daemon.
  rm -f "$dir/run/pid"
  [ -f "$dir/avahi.log" ] && cat "$dir/avahi.log" >>"$dir/avahi.old.log"
  # ip netns exec already gives a private mount namespace; unshare makes its propagation private
  # too, so the bind mounts vanish with the daemon and never show on the machine.
  mkdir -p /run/avahi-daemon
  ip netns exec "$ns" unshare --mount --propagation private \
    env DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/bus" sh -c '
      mount --bind "$1/run" /run/avahi-daemon && mount --bind "$1/services" /etc/avahi/services &&
      exec avahi-daemon --no-drop-root --no-chroot --no-rlimits -f "$1/avahi.conf"' sh "$dir" \
    </dev/null >"$dir/avahi.log" 2>&1 &
  pid=$!
  old=$(cat "$dir/avahi.pid" 2>/dev/null || true)
  # The new daemon takes the old one's place in pids, so netns_down keeps its order.
  if [ -n "$old" ] && grep -qx "$old" "$dir/pids" 2>/dev/null; then
    sed -i "s/^$old\$/$pid/" "$dir/pids"
  else
    echo "$pid" >>"$dir/pids"
  fi
  echo "$pid" >"$dir/avahi.pid"
  if ! _netns_wait_file "$dir/avahi.log" "Server startup complete" 20 "$pid"; then
    _netns_log "avahi-daemon for $name did not start:"; cat "$dir/avahi.log" >&2; return 1
  fi
}

# Stops a host's avahi-daemon by its PID and waits until it is gone; its bus and the programs in
# the host keep running.
netns_avahi_stop() {
  local name=$1 dir pid
  dir=$(netns_dir "$name")
  [ -d "$dir" ] || { _netns_log "no host '$name'"; return 1; }
  pid=$(cat "$dir/avahi.pid" 2>/dev/null || true)
  [ -n "$pid" ] || { _netns_log "no avahi-daemon in '$name'"; return 1; }
  _netns_stop_pid "$pid"
  if kill -0 "$pid" 2>/dev/null; then _netns_log "avahi-daemon $pid in $name did not stop"; return 1; fi
}

# Starts a host's avahi-daemon again with the same config; a running one is left alone.
netns_avahi_start() {
  local name=$1 dir pid
  dir=$(netns_dir "$name")
  [ -f "$dir/avahi.conf" ] || { _netns_log "no avahi config for host '$name'"; return 1; }
  pid=$(cat "$dir/avahi.pid" 2>/dev/null || true)
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then return 0; fi
  _netns_avahi_launch "$name"
}

netns_avahi_restart() {
  netns_avahi_stop "$1" && netns_avahi_start "$1"
}

# One host with avahi on lo.
netns_up() {
  local name=$1
  _netns_create "$name" || return 1
  ip netns exec "$(netns_name "$name")" ip link set lo multicast on
  _netns_services "$name" lo
}

# Two fresh hosts joined by a veth pair, avahi on the veth in each.
netns_pair() {
  local a=$1 b=$2 n ifa ifb nsa nsb
  _netns_create "$a" || return 1
  _netns_create "$b" || return 1
  nsa=$(netns_name "$a")
  nsb=$(netns_name "$b")
  n=$(($(cat "$NETNS_STATE_ROOT/$NETNS_RUN/links") + 1))
  echo "$n" >"$NETNS_STATE_ROOT/$NETNS_RUN/links"
  ifa="sqv${n}a"
  ifb="sqv${n}b"
  # Both ends are made inside the namespaces: no end ever exists in the machine's own namespace.
  ip netns exec "$nsa" ip link add "$ifa" type veth peer name "$ifb" netns "$nsb" || return 1
  ip netns exec "$nsa" ip addr add "169.254.$n.1/24" dev "$ifa"
  ip netns exec "$nsb" ip addr add "169.254.$n.2/24" dev "$ifb"
  ip netns exec "$nsa" ip link set "$ifa" up
  ip netns exec "$nsb" ip link set "$ifb" up
  echo "169.254.$n.1" >"$(netns_dir "$a")/addr"
  echo "169.254.$n.2" >"$(netns_dir "$b")/addr"
  _netns_services "$a" "$ifa" || return 1
  _netns_services "$b" "$ifb"
}

# Waits until a browse in HOST resolves service NAME of TYPE (avahi-browse -p names: keep them
# plain), then prints its resolved line: =;iface;IPv4;name;type;domain;host;address;port;txt.
netns_wait_service() {
  local name=$1 type=$2 svc=$3 secs=${4:-30} i line
  for i in $(seq 1 "$secs"); do
    line=$(netns_exec "$name" avahi-browse -rpt "$type" 2>/dev/null |
      awk -F';' -v n="$svc" '$1 == "=" && $4 == n { print; exit }')
    if [ -n "$line" ]; then echo "$line"; return 0; fi
    sleep 1
  done
  return 1
}

# Runs a command inside a host, with that host's bus as the system bus.
netns_exec() {
  local name=$1
  shift
  [ -d "$(netns_dir "$name")" ] || { _netns_log "no host '$name'"; return 1; }
  ip netns exec "$(netns_name "$name")" env DBUS_SYSTEM_BUS_ADDRESS="$(netns_bus "$name")" "$@"
}

# Starts a command in the background inside a host, output to LOG; it is stopped with the host.
netns_spawn() {
  local name=$1 log=$2
  shift 2
  [ -d "$(netns_dir "$name")" ] || { _netns_log "no host '$name'"; return 1; }
  ip netns exec "$(netns_name "$name")" env DBUS_SYSTEM_BUS_ADDRESS="$(netns_bus "$name")" "$@" \
    </dev/null >"$log" 2>&1 &
  NETNS_LAST_PID=$!
  echo "$NETNS_LAST_PID" >>"$(netns_dir "$name")/pids"
}

netns_down() {
  local name=$1 dir pid
  dir=$(netns_dir "$name")
  if [ -f "$dir/pids" ]; then
    # Latest first: programs before the daemon before the bus.
    for pid in $(tac "$dir/pids"); do _netns_stop_pid "$pid"; done
  fi
  _netns_destroy "$(netns_name "$name")"
  rm -rf "$dir"
}

netns_cleanup() {
  local name
  [ -n "$NETNS_RUN" ] || return 0
  for name in "${NETNS_NAMES[@]}"; do netns_down "$name"; done
  NETNS_NAMES=()
  rm -rf "${NETNS_STATE_ROOT:?}/$NETNS_RUN"
}

# Command use; see the top of this file.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -u
  mode=${1:-}
  shift || true
  case "$mode" in
    avahi-stop | avahi-start | avahi-restart)
      # From a command run by host or pair mode: acts on that run's hosts, cleans nothing up.
      [ "$(id -u)" -eq 0 ] || { echo "$0: needs root" >&2; exit 2; }
      NETNS_RUN=${SNAPQUIL_NETNS_RUN:-}
      host=${1:-${SNAPQUIL_NETNS_HOST:-}}
      if [ -z "$NETNS_RUN" ] || [ -z "$host" ]; then
        echo "usage: $0 $mode [HOST]  (inside a command run by host or pair mode)" >&2
        exit 2
      fi
      "netns_${mode//-/_}" "$host"
      exit
      ;;
  esac
  [ "${1:-}" = "--" ] && shift
  if [ $# -eq 0 ] || { [ "$mode" != host ] && [ "$mode" != pair ]; }; then
    echo "usage: $0 host|pair -- CMD..." >&2
    exit 2
  fi
  netns_init
  export SNAPQUIL_NETNS_RUN=$NETNS_RUN SNAPQUIL_NETNS_DIR=$NETNS_STATE_ROOT SNAPQUIL_NETNS_HOST=a
  if [ "$mode" = host ]; then
    netns_up a || exit 1
  else
    netns_pair a b || exit 1
    export SNAPQUIL_PEER_NETNS SNAPQUIL_PEER_BUS SNAPQUIL_PEER_ADDR
    SNAPQUIL_PEER_NETNS=$(netns_name b)
    SNAPQUIL_PEER_BUS=$(netns_bus b)
    SNAPQUIL_PEER_ADDR=$(netns_addr b)
  fi
  # In the background, so a TERM runs the trap at once; the trap stops CMD with the namespace.
  netns_exec a "$@" &
  status=0
  wait $! || status=$?
  exit $status
fi
