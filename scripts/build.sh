#!/usr/bin/env bash
# Configures and builds into build/ (or $SNAPQUIL_BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${SNAPQUIL_BUILD_DIR:-$top/build}
source "$top/scripts/env/cache.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
cmake --build "$build" --parallel "${SNAPQUIL_BUILD_JOBS:-$(nproc)}"
