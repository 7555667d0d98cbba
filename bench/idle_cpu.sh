#!/usr/bin/env bash
# CPU share of the idle program: started with a scratch data folder (first-use question answered
# "Later"), left to settle, then its user and system time over a quiet stretch. Target: under
# 0.1 % of one core in every setup. Setups:
#   nobus   no system bus to reach (the DNS-SD client keeps looking for one)
#   bus     a system bus of its own with no DNS-SD daemon on it
#   avahi   a network-namespace host with its own bus and avahi-daemon (root only)
# Usage: bench/idle_cpu.sh [build folder] [seconds] [setup...]   (all setups by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
seconds=${2:-10}
shift $(($# > 2 ? 2 : $#))
setups=("$@")
if [ ${#setups[@]} -eq 0 ]; then
  setups=(nobus bus)
  [ "$(id -u)" -eq 0 ] && setups+=(avahi)
fi
bin="$build/bin/SnapquilVaxil"
[ -x "$bin" ] || { echo "no program at $bin"; exit 1; }
work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen

# Time on the CPU in nanoseconds, summed over a process's threads (finer than clock ticks).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{n += $1} END {printf "%d", n}'; }

# measure SETUP PROGRAM-PID
measure() {
  local setup=$1 app=$2 t0 t1 s0 s1
  sleep 4  # start-up work (reading, the first passes) is not idling
  # The first start's welcome clips are saved 2 s after it; from then on no save is pending and no
  # save timer runs.
  local data="$work/$setup/cfg/Ravelo Utilities/Snapquil/clipdata001"
  [ "$(head -c 8 "$data" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 0000000100000006 ] ||
    { echo "the welcome clips were not saved ($setup)"; cat "$work/$setup/log"; exit 1; }
  t0=$(cpu_ns "$app")
  s0=$(date +%s.%N)
  sleep "$seconds"
  t1=$(cpu_ns "$app")
  s1=$(date +%s.%N)
  kill -0 "$app" || { echo "program ended"; cat "$work/$setup/log"; exit 1; }
  awk -v s="$setup" -v t="$((t1 - t0))" -v a="$s0" -v b="$s1" 'BEGIN {
    cpu = t / 1e9; wall = b - a
    printf "idle program (%s): %.4f s CPU in %.1f s = %.3f %% of one core (target < 0.1 %%)\n", s, cpu, wall, 100 * cpu / wall
  }'
}

# The program's environment for one setup: its own folders, the first-use question answered.
program_env() {
  local d=$work/$1
  mkdir -p -m 700 "$d/cfg" "$d/rt"
  echo env XDG_CONFIG_HOME="$d/cfg" XDG_RUNTIME_DIR="$d/rt" SNAPQUIL_DIALOG_ANSWER=cancel
}

for setup in "${setups[@]}"; do
  mkdir -p -m 700 "$work/$setup"
  case "$setup" in
    nobus)
      $(program_env nobus) DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/nobus/no-bus" "$bin" >"$work/nobus/log" 2>&1 &
      pids+=("$!")
      measure nobus "$!"
      ;;
    bus)
      cat >"$work/bus/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/bus/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow user="*"/><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/></policy>
</busconfig>
EOF
      dbus-daemon --nofork --nopidfile --nosyslog --config-file="$work/bus/bus.conf" >/dev/null 2>&1 &
      pids+=("$!")
      for _ in $(seq 50); do [ -S "$work/bus/bus" ] && break; sleep 0.1; done
      $(program_env bus) DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus/bus" "$bin" >"$work/bus/log" 2>&1 &
      pids+=("$!")
      measure bus "$!"
      ;;
    avahi)
      # A one-host namespace (scripts/env/netns.sh) whose own avahi-daemon answers on lo only.
      (
        source "$top/scripts/env/netns.sh"
        netns_init
        netns_up bench >/dev/null
        netns_spawn bench "$work/avahi/log" $(program_env avahi) "$bin"
        measure avahi "$NETNS_LAST_PID"
      )
      ;;
    *) echo "unknown setup '$setup'"; exit 2 ;;
  esac
done
