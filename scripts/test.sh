#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
# Chromium's sandbox refuses to start as root; the tests run the embedded browser.
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi

windows_logs="$(mktemp -d)"
windows=""
cleanup() {
    if [ -n "$windows" ]; then
        kill -- -"$windows" 2>/dev/null || true
    fi
    rm -rf "$windows_logs"
}
trap cleanup EXIT
# The Windows program and its packages, then its tests' programs and the tests under Wine, in a
# process group of their own beside the Linux build and tests: the two builds share the cores
# the Linux tests, which mostly wait, leave idle. The Linux tests that run the packages under
# Wine wait for them (scripts/await-windows-packages.sh). Without the Windows SDK (exit 3) the
# Wine tests say they are skipped; CI always has it.
export TARVELIN_WINDOWS_BUILD_STATUS="$windows_logs/status"
set -m
(
    status=0
    scripts/package-windows.sh >"$windows_logs/build" 2>&1 || status=$?
    echo "$status" >"$TARVELIN_WINDOWS_BUILD_STATUS"
    if [ "$status" -eq 0 ]; then
        { scripts/build-windows.sh && scripts/test-windows.sh; } >"$windows_logs/tests" 2>&1
    fi
) &
windows=$!
set +m

scripts/build.sh
source scripts/test-jobs.sh
status=0
(cd "${TARVELIN_BUILD_DIR:-build}" && ctest --output-on-failure -j "$(TestJobs)" "$@") || status=1
wait "$windows" || status=1
windows=""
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
