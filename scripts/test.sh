#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh
# The Windows program and its packages, which the Wine tests run. Without the Windows SDK those
# tests say they are skipped; CI always has it.
windows=yes
scripts/package-windows.sh || {
    status=$?
    if [ "$status" -ne 3 ] || [ -n "${CI:-}" ]; then
        exit "$status"
    fi
    windows=no
}

# Chromium's sandbox refuses to start as root; the tests run the embedded browser.
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
status=0
(cd "${TARVELIN_BUILD_DIR:-build}" &&
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure "$@") || status=1
if [ "$windows" = yes ]; then
    scripts/test-windows.sh || status=1
fi
exit "$status"
