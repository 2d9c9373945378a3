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
# The Windows tests run beside the Linux ones, whose longest tests mostly wait; their report
# follows the Linux tests'.
source scripts/test-jobs.sh
windows_log="$(mktemp)"
trap 'rm -f "$windows_log"' EXIT
if [ "$windows" = yes ]; then
    scripts/test-windows.sh >"$windows_log" 2>&1 &
    windows_tests=$!
fi
status=0
(cd "${TARVELIN_BUILD_DIR:-build}" && ctest --output-on-failure -j "$(TestJobs)" "$@") || status=1
if [ "$windows" = yes ]; then
    wait "$windows_tests" || status=1
    echo "== the Windows build's tests under Wine"
    cat "$windows_log"
fi
exit "$status"
