#!/usr/bin/env bash
# Runs the DNS-SD link tests inside a one-host network namespace with its own bus and avahi-daemon.
set -u
top=${SNAPQUIL_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
bin=${SNAPQUIL_BINARY_DIR:-$top/build}/tests/test_link
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: network namespaces need root"
  exit 77
fi
[ -x "$bin" ] || { echo "skipped: $bin is not built"; exit 77; }
exec bash "$top/scripts/env/netns.sh" host -- env SNAPQUIL_NETNS_TEST=1 QT_QPA_PLATFORM=offscreen \
  "$bin" --gtest_filter='LinkNetns.*'
