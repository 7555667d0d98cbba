#!/usr/bin/env bash
# How soon a copy reaches the history, and what watching costs at idle, beside CopyQ in the same
# run. Each program runs alone on a private display (with a tray host) and a scratch HOME; a
# clipboard owner of ours (bench/support/clipboard_owner.cpp) takes the CLIPBOARD with a new text
# again and again and times the first request for the content after each take: a watcher that
# reads the new text asks for it. Idle CPU is then read from /proc over a quiet stretch.
# Targets: pick-up median at most 30 ms; idle CPU at most 5x CopyQ's.
# Usage: bench/clipboard_watch.sh [build folder] [rounds] [idle seconds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
rounds=${2:-30}
seconds=${3:-20}
bin="$build/bin/SnapquilVaxil"
owner="$build/bench/clipboard_owner"
[ -x "$bin" ] || { echo "no program at $bin"; exit 1; }
[ -x "$owner" ] || { echo "no clipboard owner at $owner"; exit 1; }
command -v copyq >/dev/null || { echo "copyq is missing (scripts/install-deps.sh installs it)"; exit 1; }
source "$top/scripts/env/display.sh"
work=$(mktemp -d)
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  display_stop 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{n += $1} END {printf "%d", n}'; }

# run NAME COMMAND...: starts the program on a fresh display, lets it settle, times the pick-ups,
# then its idle CPU. Prints "NAME pickup_ms MEDIAN MIN MAX MISSED" and "NAME idle_pct PCT".
run() {
  local name=$1 d=$work/$1
  shift
  mkdir -p -m 700 "$d/home" "$d/cfg" "$d/rt"
  display_start >/dev/null
  env HOME="$d/home" XDG_CONFIG_HOME="$d/cfg" XDG_RUNTIME_DIR="$d/rt" SNAPQUIL_DIALOG_ANSWER=cancel \
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$d/no-bus" DBUS_SESSION_BUS_ADDRESS="unix:path=$d/no-bus" "$@" \
    >"$d/log" 2>&1 &
  app=$!
  sleep 6
  kill -0 "$app" || { echo "$name ended:"; cat "$d/log"; exit 1; }
  echo "$name $("$owner" "$rounds" 1000)"
  sleep 3
  local t0 t1 s0 s1
  t0=$(cpu_ns "$app")
  s0=$(date +%s.%N)
  sleep "$seconds"
  t1=$(cpu_ns "$app")
  s1=$(date +%s.%N)
  awk -v n="$name" -v t="$((t1 - t0))" -v a="$s0" -v b="$s1" \
    'BEGIN { printf "%s idle_pct %.5f\n", n, 100 * t / 1e9 / (b - a) }'
  kill "$app"
  wait "$app" 2>/dev/null || true
  app=""
  display_stop
}

out=$work/out
{
  run ours "$bin"
  run copyq copyq
} | tee "$out"
awk '
  $2 == "pickup_ms" { p[$1] = $3 }
  $2 == "idle_pct" { c[$1] = $3 }
  END {
    printf "pick-up median: ours %s ms, CopyQ %s ms (target: ours at most 30 ms)\n", p["ours"], p["copyq"]
    if (c["copyq"] > 0) printf "idle CPU: ours %.5f %%, CopyQ %.5f %%: %.2fx (target at most 5x)\n", c["ours"], c["copyq"], c["ours"] / c["copyq"]
    else printf "idle CPU: ours %.5f %%, CopyQ %.5f %%\n", c["ours"], c["copyq"]
  }' "$out"
