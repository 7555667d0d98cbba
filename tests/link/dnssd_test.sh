#!/usr/bin/env bash
# Runs the DNS-SD link tests inside a one-host network namespace with its own bus and avahi-daemon.
set -u
top=${SNAPQUIL_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
source "$top/tests/link/netns_program.sh"
netns_program_check 'LinkNetns.*'
exec bash "$top/scripts/env/netns.sh" host -- env SNAPQUIL_NETNS_TEST=1 QT_QPA_PLATFORM=offscreen \
  "$bin" --gtest_filter='LinkNetns.*'
