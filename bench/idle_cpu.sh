#!/usr/bin/env bash
# CPU share of the idle program: started with a scratch data folder (first-use question answered
# "Later"), left to settle, then its user and system time over a quiet stretch. Target: under
# 0.1 % of one core. Usage: bench/idle_cpu.sh [build folder] [seconds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
seconds=${2:-10}
bin="$build/bin/SnapquilVaxil"
[ -x "$bin" ] || { echo "no program at $bin"; exit 1; }
work=$(mktemp -d)
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/cfg" "$work/rt"
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
XDG_CONFIG_HOME="$work/cfg" XDG_RUNTIME_DIR="$work/rt" SNAPQUIL_DIALOG_ANSWER=cancel "$bin" >"$work/log" 2>&1 &
app=$!
sleep 4  # start-up work (reading, the first passes) is not idling
# The first start's welcome clips are saved 2 s after it; from then on no save is pending and no
# save timer runs.
data="$work/cfg/Ravelo Utilities/Snapquil/clipdata001"
[ "$(head -c 8 "$data" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 0000000100000006 ] ||
  { echo "the welcome clips were not saved"; cat "$work/log"; exit 1; }

# Time on the CPU in nanoseconds, summed over the program's threads (finer than clock ticks).
cpu_ns() { cat /proc/"$app"/task/*/schedstat 2>/dev/null | awk '{n += $1} END {printf "%d", n}'; }
t0=$(cpu_ns)
s0=$(date +%s.%N)
sleep "$seconds"
t1=$(cpu_ns)
s1=$(date +%s.%N)
kill -0 "$app" || { echo "program ended"; cat "$work/log"; exit 1; }
awk -v t="$((t1 - t0))" -v a="$s0" -v b="$s1" 'BEGIN {
  cpu = t / 1e9; wall = b - a
  printf "idle program: %.4f s CPU in %.1f s = %.3f %% of one core (target < 0.1 %%)\n", cpu, wall, 100 * cpu / wall
}'
