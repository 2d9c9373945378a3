#!/usr/bin/env bash
# Installs what is missing, builds the wizard (its modules and documents with it) and starts it
# from build/bin. The tests are not built: scripts/test.sh does that.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
TARVELIN_BUILD_TARGETS="tarvelin" scripts/build.sh
exec "${TARVELIN_BUILD_DIR:-build}/bin/tarvelin" "$@"
