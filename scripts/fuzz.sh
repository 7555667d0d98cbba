#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ (or $SNAPQUIL_FUZZ_BUILD_DIR) from only the
# sources they need, and runs each for a bounded time. Exits non-zero when a target crashes.
#   SNAPQUIL_FUZZ_SECONDS  run time per target (default 60)
#   SNAPQUIL_FUZZ_TARGETS  names of the targets to run (default: all)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${SNAPQUIL_FUZZ_BUILD_DIR:-$top/build-fuzz}
seconds=${SNAPQUIL_FUZZ_SECONDS:-60}
source "$top/scripts/env/cache.sh"

if ! command -v clang++ >/dev/null; then
  echo "fuzz: FAIL: clang++ is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$top/tests/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
status=0
# A target that does not build fails the run; the others still run.
cmake --build "$build" --parallel "${SNAPQUIL_BUILD_JOBS:-$(nproc)}" -- -k 0 || status=1

targets=${SNAPQUIL_FUZZ_TARGETS:-$(cd "$build" && ls *_fuzz 2>/dev/null)}
declare -A pids
for t in $targets; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus" "$build/crashes/$t"
  # The property-list reader starts from lists written by Python's plistlib.
  if [ "$t" = bplist_reader_fuzz ] && [ -z "$(ls -A "$corpus")" ] && [ -x /usr/bin/python3 ]; then
    seeds=$(mktemp -d)
    /usr/bin/python3 "$top/tests/clip_bplist/plist_oracle.py" cases "$seeds" && cp "$seeds"/*.bplist "$corpus"/
    rm -rf "$seeds"
  fi
  # The XML conversion starts from property lists of the shapes the sync messages take.
  if [ "$t" = xml_conversion_fuzz ] && [ -z "$(ls -A "$corpus")" ] && [ -x /usr/bin/python3 ]; then
    /usr/bin/python3 "$top/tests/fuzz/xml_seeds.py" "$corpus"
  fi
  # A target's dictionary of tokens, when it has one: tests/fuzz/<name without _fuzz>.dict.
  dict=()
  [ -f "$top/tests/fuzz/${t%_fuzz}.dict" ] && dict=(-dict="$top/tests/fuzz/${t%_fuzz}.dict")
  echo "fuzz: $t for ${seconds}s"
  (cd "$build/crashes/$t" && ASAN_OPTIONS=detect_leaks=1 exec "$build/$t" -max_total_time="$seconds" \
     "${dict[@]}" -rss_limit_mb=1024 -timeout=5 -max_len=65536 -print_final_stats=0 \
     -artifact_prefix="$build/crashes/$t/" "$corpus" >"$build/$t.log" 2>&1) &
  pids[$t]=$!
done
for t in $targets; do
  if ! wait "${pids[$t]}"; then
    echo "fuzz: $t failed; see $build/$t.log and $build/crashes/$t/" >&2
    tail -40 "$build/$t.log" >&2
    status=1
  fi
done
exit $status
