#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan into build-asan/ and runs every test there
# under Xvfb, then runs the tests that do not start the web engine once more with leak checking.
# Any sanitizer report fails the run, also one from a program a test starts. Extra arguments go
# to both CTest runs. Usage: scripts/test-sanitizers.sh [CTEST_ARGS...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-asan"
reports="$build/sanitizer-reports"

"$root/scripts/install-deps.sh"
werror=OFF
if [ -n "${CI:-}" ]; then
    werror=ON
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARVELIN_SANITIZE=ON -DTARVELIN_WERROR="$werror"
cmake --build "$build" --parallel "$(nproc)"

# Chromium's sandbox refuses to start as root; the tests run the embedded browser.
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi

# Reports go to files as well as being fatal: a test that starts a program and only looks at its
# exit code could otherwise miss one.
rm -rf "$reports"
mkdir -p "$reports"
common="halt_on_error=1:print_stacktrace=1:log_path=$reports/report"
export UBSAN_OPTIONS="$common"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
# Qt's libraries and the web engine keep allocations until the process ends; leaks are looked
# for in the second run only.
asan="$common:detect_leaks=0:strict_string_checks=1:check_initialization_order=1"
asan="$asan:detect_stack_use_after_return=1"

cd "$build"
status=0
run() {
    local leaks="$1"
    shift
    ASAN_OPTIONS="${asan/detect_leaks=0/detect_leaks=$leaks}" \
        xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure "$@" || status=1
}
echo "== every test under AddressSanitizer and UBSan"
run 0 -E '^windows_tests_under_wine$' "$@"
echo "== the tests without the web engine, with leak checking"
run 1 -E '^windows_tests_under_wine$' -LE '^webengine$' "$@"

if compgen -G "$reports/report.*" >/dev/null; then
    echo "sanitizer reports:" >&2
    cat "$reports"/report.* >&2
    status=1
fi
exit "$status"
