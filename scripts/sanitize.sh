#!/usr/bin/env bash
# Builds the unit tests that run offscreen with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer into build-asan/ (or $SNAPQUIL_ASAN_BUILD_DIR) and runs them. Any
# sanitizer report, from a test or from a program a test starts, fails the run.
# It runs without a display, and then checks that one offscreen test program run with a live
# display gives no report either.
# Left out: the x11 tests and the window tests (ui_main, windows, web_windows), which need a
# display, the DNS-SD tests that need network namespaces (LinkNetns, LinkRestart and the shell tests
# that run them), and the other shell tests, which drive whole programs of the normal build.
#   SNAPQUIL_ASAN_JOBS  tests run side by side (default: the number of processors)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${SNAPQUIL_ASAN_BUILD_DIR:-$top/build-asan}
jobs=${SNAPQUIL_ASAN_JOBS:-$(nproc)}
logs="$build/sanitizer-logs"
source "$top/scripts/env/cache.sh"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSNAPQUIL_SANITIZE=ON \
    -DSNAPQUIL_BENCH=OFF
fi

# Every report lands in a file of its own (log_path adds the process id), so reports of child
# processes count as well as those of the tests themselves. halt_on_error ends a process at its
# first report.
rm -rf "$logs"
mkdir -p "$logs"
# Whole allocation stacks (fast_unwind_on_malloc=0), so that the one suppression of a library's
# own leak matches by its function and hides nothing of ours.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0:fast_unwind_on_malloc=0:log_path=$logs/asan"
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0:log_path=$logs/lsan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$logs/ubsan"

# The offscreen pass needs no display: without one nothing in it depends on the machine's X server
# or GL driver. The display the caller may have started serves only the check at the end.
live_display=${DISPLAY:-}
unset DISPLAY

# The test programs of the offscreen folders, and the program and artwork some of them start.
targets=(SnapquilVaxil)
for dir in "$top"/tests/*/; do
  name=$(basename "$dir")
  # Every *_windows folder holds window tests.
  case $name in support | fuzz | data | x11 | ui_main | windows | *_windows | clip_edit | clip_list) continue ;; esac
  if compgen -G "$dir*_test.cpp" >/dev/null; then targets+=("test_$name"); fi
done
status=0
cmake --build "$build" --parallel "${SNAPQUIL_BUILD_JOBS:-$(nproc)}" --target "${targets[@]}" || status=1

if [ $status -eq 0 ]; then
  labels=$(printf '%s|' "${targets[@]#test_}")
  (cd "$build" && ctest --output-on-failure --parallel "$jobs" --timeout 600 -L "^(${labels%|})\$" \
     -E '_test$|^LinkNetns\.|^LinkRestart\.') || status=1
fi

# The same programs must not depend on a display either when one is there: one of them, listed and
# run with DISPLAY pointing at a live X server, gives no report.
if [ $status -eq 0 ]; then
  own_display=""
  if [ -z "$live_display" ]; then
    source "$top/scripts/env/display.sh"
    display_start && own_display=1 && live_display=$DISPLAY
    unset DISPLAY
  fi
  if [ -n "$live_display" ]; then
    for args in --gtest_list_tests --gtest_filter='*'; do
      (cd "$build/tests" && DISPLAY=$live_display QT_QPA_PLATFORM=offscreen ./test_core_texts "$args" >/dev/null) ||
        { echo "sanitize: test_core_texts $args failed with DISPLAY=$live_display" >&2; status=1; }
    done
  else
    echo "sanitize: no display for the check with DISPLAY set" >&2
    status=1
  fi
  [ -n "$own_display" ] && display_stop
fi

reports=$(find "$logs" -type f | sort)
if [ -n "$reports" ]; then
  echo "sanitize: sanitizer reports:" >&2
  for r in $reports; do
    echo "== $r" >&2
    head -60 "$r" >&2
  done
  status=1
fi
[ $status -eq 0 ] && echo "sanitize: no reports"
exit $status
