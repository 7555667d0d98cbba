#!/usr/bin/env bash
# Installs what is missing, builds, starts the test environment (a virtual display with a tray
# host), runs every test, the offscreen unit tests again under the sanitizers, and the fuzz targets
# for a bounded time, and stops what it started.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${SNAPQUIL_BUILD_DIR:-$top/build}
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"

source "$top/scripts/env/display.sh"
trap display_stop EXIT
display_start

# Extra arguments go to ctest (for instance -L env). x11 tests take turns on the one display
# (RESOURCE_LOCK); network tests make their own namespaces and run side by side. Many real displays,
# window managers and namespaces share the machine's cores: a case that fails gets one more run, and
# every case that needed it is named at the end (a case that fails twice shows its output).
status=0
ctest_log=$(mktemp)
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 300 --repeat until-pass:2 "$@") 2>&1 |
  tee "$ctest_log" || status=$?

if [ -x "$top/scripts/sanitize.sh" ]; then
  "$top/scripts/sanitize.sh" || status=$?
fi
if [ -x "$top/scripts/fuzz.sh" ]; then
  "$top/scripts/fuzz.sh" || status=$?
fi
# The cases that passed only at their second run, then ctest's closing line again, so the run ends
# on the test summary rather than on fuzz output.
failed_once=$(sed -nE 's/^.*Test +#[0-9]+: ([^ ]+) \.+\*+(Failed|Timeout|Exception).*$/\1/p' "$ctest_log" | sort -u)
still_failing=$(sed -nE 's/^[[:space:]]+[0-9]+ - ([^ ]+) \(.*\)$/\1/p' "$ctest_log" | sort -u)
passed_second=$(comm -23 <(printf '%s\n' "$failed_once") <(printf '%s\n' "$still_failing") | sed '/^$/d')
if [ -n "$passed_second" ]; then
  echo "passed at the second run only:"
  printf '  %s\n' $passed_second
fi
grep -E '^[0-9]+% tests passed' "$ctest_log" | tail -1 || true
rm -f "$ctest_log"
exit $status
