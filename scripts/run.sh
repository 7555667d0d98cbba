#!/usr/bin/env bash
# Installs what is missing, builds and starts the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" --no-test-tools
"$top/scripts/build.sh"
exec "${SNAPQUIL_BUILD_DIR:-$top/build}/bin/SnapquilVaxil"
