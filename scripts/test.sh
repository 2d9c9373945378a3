#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh

# Chromium's sandbox refuses to start as root; the tests run the embedded browser.
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
source scripts/test-jobs.sh
windows_logs="$(mktemp -d)"
trap 'rm -rf "$windows_logs"' EXIT
# The Windows program and its packages, then its tests' programs and the tests under Wine, beside
# the Linux tests, whose longest ones mostly wait: the Linux tests that run the packages under
# Wine wait for them (scripts/await-windows-packages.sh). Without the Windows SDK (exit 3) the
# Wine tests say they are skipped; CI always has it.
export TARVELIN_WINDOWS_BUILD_STATUS="$windows_logs/status"
(
    status=0
    scripts/package-windows.sh >"$windows_logs/build" 2>&1 || status=$?
    echo "$status" >"$TARVELIN_WINDOWS_BUILD_STATUS"
    if [ "$status" -eq 0 ]; then
        { scripts/build-windows.sh && scripts/test-windows.sh; } >"$windows_logs/tests" 2>&1
    fi
) &
windows=$!
status=0
(cd "${TARVELIN_BUILD_DIR:-build}" && ctest --output-on-failure -j "$(TestJobs)" "$@") || status=1
wait "$windows" || status=1
build_status="$(cat "$TARVELIN_WINDOWS_BUILD_STATUS")"
if [ "$build_status" -eq 3 ] && [ -z "${CI:-}" ]; then
    cat "$windows_logs/build"
elif [ "$build_status" -ne 0 ]; then
    echo "== the Windows build failed"
    cat "$windows_logs/build"
    status=1
else
    echo "== the Windows build's tests under Wine"
    cat "$windows_logs/tests"
fi
exit "$status"
