#!/usr/bin/env bash
# What the program costs from its start to idling with 5,000 texts in its history, beside CopyQ
# (a clip manager of the same kind) started the same way in the same run: the CPU time until the
# process (with its children) has settled, then, idle, the resident memory and the threads, summed
# over all its processes. Both start on a display of their own with a tray host, with fresh
# settings folders holding only the 5,000 texts, and no window shown. Median of the repeats.
# Targets: resident memory at most 0.6x CopyQ's, start-up CPU at most 0.5x, threads at idle at
# most 6; and, idle, none of the web engine, a GL driver, the HTTP library or the image library
# mapped (nothing has shown a page, made a request or filtered a picture).
# Usage: bench/start_footprint.sh [build folder] [repeats]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
repeats=${2:-3}
texts=5000
bin="$build/bin/SnapquilVaxil"
[ -x "$bin" ] || { echo "no program at $bin"; exit 1; }
for tool in copyq /usr/bin/python3 Xvfb trayer; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done
work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
  [ -n "${SNAPQUIL_XVFB_PID:-}" ] && display_stop
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=/dev/null
source "$top/scripts/env/display.sh"
display_start >/dev/null || { echo "no display"; exit 1; }
unset DBUS_SESSION_BUS_ADDRESS

# The process and all its descendants.
tree() {
  cat /proc/[0-9]*/stat 2>/dev/null | awk -v root="$1" '{
    pid = $1; rest = $0; sub(/^.*\) /, "", rest); split(rest, f, " "); parent[pid] = f[2]
  } END {
    keep[root] = 1; out = root; changed = 1
    while (changed) {
      changed = 0
      for (p in parent) if (!(p in keep) && (parent[p] in keep)) { keep[p] = 1; out = out " " p; changed = 1 }
    }
    print out
  }'
}
# CPU nanoseconds, resident kB and threads, summed over the tree.
cpu_ns() { local p; for p in $(tree "$1"); do cat /proc/"$p"/task/*/schedstat 2>/dev/null; done | awk '{n += $1} END {printf "%d", n}'; }
rss_kb() { local p; for p in $(tree "$1"); do cat /proc/"$p"/status 2>/dev/null; done | awk '/^VmRSS:/ {n += $2} END {print n + 0}'; }
threads() { local p; for p in $(tree "$1"); do cat /proc/"$p"/status 2>/dev/null; done | awk '/^Threads:/ {n += $2} END {print n + 0}'; }
mapped() { local p; for p in $(tree "$1"); do cat /proc/"$p"/maps 2>/dev/null; done | grep -oE 'libQt6WebEngineCore|swrast_dri|libLLVM|libcurl|libGraphicsMagick' | sort -u | tr '\n' ' '; }

# settle PID: waits until the tree has used under 5 ms of CPU in the last second (at most 30 s) and
# prints the CPU seconds used until then.
settle() {
  local now i
  local -a hist=()
  for i in $(seq 150); do
    sleep 0.2
    now=$(cpu_ns "$1")
    hist[i]=$now
    if [ "$i" -ge 5 ] && [ $((now - hist[i - 5])) -lt 5000000 ]; then break; fi
  done
  kill -0 "$1" 2>/dev/null || { echo "ended during start-up" >&2; return 1; }
  awk -v n="$now" 'BEGIN {printf "%.3f", n / 1e9}'
}

# measure NAME PID: start-up CPU, then after 3 s of idling the memory and threads ("cpu rss threads").
measure() {
  local cpu
  cpu=$(settle "$2") || return 1
  sleep 3
  echo "$cpu $(rss_kb "$2") $(threads "$2")"
  [ "$1" = ours ] && echo "$(mapped "$2")" >"$work/mapped"
  return 0
}

# Ours: the texts in its clip file, the first-use question answered "Later".
run_ours() {
  local d=$work/ours-$1 pid
  mkdir -p -m 700 "$d/home" "$d/cfg/Ravelo Utilities/Snapquil" "$d/rt"
  /usr/bin/python3 "$top/tests/clip_edit/make_clip_file.py" "$d/cfg/Ravelo Utilities/Snapquil/clipdata001" "clip text number " "$texts"
  HOME=$d/home XDG_CONFIG_HOME=$d/cfg XDG_RUNTIME_DIR=$d/rt SNAPQUIL_DIALOG_ANSWER=cancel \
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=$d/no-bus "$bin" >"$d/log" 2>&1 &
  pid=$!
  pids+=("$pid")
  measure ours "$pid" || { cat "$d/log"; return 1; }
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

copyq_env() { local d=$1; echo HOME="$d/home" XDG_CONFIG_HOME="$d/cfg" XDG_DATA_HOME="$d/data" XDG_RUNTIME_DIR="$d/rt" XDG_CACHE_HOME="$d/cache"; }
# CopyQ: its history filled with the same texts by a first run of its own (room for all of them,
# its window hidden at start), then started again and measured.
prepare_copyq() {
  local d=$work/copyq pid i
  mkdir -p -m 700 "$d/home" "$d/cfg" "$d/data" "$d/rt" "$d/cache"
  env $(copyq_env "$d") copyq >"$d/prepare.log" 2>&1 &
  pid=$!
  for i in $(seq 100); do env $(copyq_env "$d") copyq count >/dev/null 2>&1 && break; sleep 0.1; done
  env $(copyq_env "$d") copyq config maxitems $((texts + 100)) >/dev/null
  env $(copyq_env "$d") copyq config hide_main_window true >/dev/null
  env $(copyq_env "$d") copyq eval "for (var i = $texts - 1; i >= 0; --i) add('clip text number ' + i)" >/dev/null
  [ "$(env $(copyq_env "$d") copyq count)" = "$texts" ] || { echo "CopyQ holds $(env $(copyq_env "$d") copyq count) texts"; return 1; }
  env $(copyq_env "$d") copyq exit >/dev/null 2>&1 || true
  wait "$pid" 2>/dev/null || true
  cp -a "$d" "$work/copyq-prepared"
}
run_copyq() {
  local d=$work/copyq-$1 pid n
  rm -rf "$d"
  cp -a "$work/copyq-prepared" "$d"
  env $(copyq_env "$d") copyq >"$d/log" 2>&1 &
  pid=$!
  pids+=("$pid")
  measure copyq "$pid" || { cat "$d/log"; return 1; }
  n=$(env $(copyq_env "$d") copyq count 2>/dev/null || echo "?")
  [ "$n" = "$texts" ] || { echo "CopyQ started with $n texts"; return 1; }
  env $(copyq_env "$d") copyq exit >/dev/null 2>&1 || kill "$pid"
  wait "$pid" 2>/dev/null || true
}

prepare_copyq
ours=()
theirs=()
for r in $(seq "$repeats"); do
  # Alternating which goes first, so neither always gets the warmer caches.
  if [ $((r % 2)) = 1 ]; then
    ours+=("$(run_ours "$r")")
    theirs+=("$(run_copyq "$r")")
  else
    theirs+=("$(run_copyq "$r")")
    ours+=("$(run_ours "$r")")
  fi
done

printf '%s\n' "${ours[@]}" >"$work/ours"
printf '%s\n' "${theirs[@]}" >"$work/theirs"
/usr/bin/python3 - "$work/ours" "$work/theirs" "$(cat "$work/mapped")" "$texts" <<'PY'
import statistics, sys
def load(path):
    rows = [list(map(float, l.split())) for l in open(path) if l.strip()]
    return [statistics.median(c) for c in zip(*rows)], len(rows)
(ocpu, orss, othr), n = load(sys.argv[1])
(tcpu, trss, tthr), _ = load(sys.argv[2])
mapped = sys.argv[3].strip()
def verdict(ok): return "ok" if ok else "OVER"
print("start and idle with %s texts, median of %d (ours / CopyQ, all processes):" % (sys.argv[4], n))
print("  resident memory: %.1f MB / %.1f MB = %.2fx (target <= 0.6x) %s"
      % (orss / 1024, trss / 1024, orss / trss, verdict(orss <= 0.6 * trss)))
print("  start-up CPU to settled: %.3f s / %.3f s = %.2fx (target <= 0.5x) %s"
      % (ocpu, tcpu, ocpu / tcpu, verdict(ocpu <= 0.5 * tcpu)))
print("  threads at idle: %d / %d (target <= 6) %s" % (othr, tthr, verdict(othr <= 6)))
print("  web engine, GL driver, HTTP or image library mapped: %s %s" % (mapped or "none", verdict(not mapped)))
PY
