#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan into build-asan/ and runs the tests there side
# by side (those it skips are named below): the tests labelled webengine with leak checking off,
# all others with it on. Any sanitizer report fails the run, also one from a program a test
# starts. Extra arguments go to both CTest runs; TARVELIN_BUILD_ONLY=1 stops after the build.
# Usage: scripts/test-sanitizers.sh [CTEST_ARGS...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-asan"
reports="$build/sanitizer-reports"

"$root/scripts/install-deps.sh"
source "$root/scripts/compiler-cache.sh"
werror=OFF
if [ -n "${CI:-}" ]; then
    werror=ON
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARVELIN_SANITIZE=ON -DTARVELIN_WERROR="$werror" "${CompilerCache[@]}"
cmake --build "$build" --parallel "$(nproc)"
if [ -n "${TARVELIN_BUILD_ONLY:-}" ]; then
    exit 0
fi

# Chromium's sandbox refuses to start as root; the tests run the embedded browser.
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi

# A report stops the program with an exit status none of ours uses, so that a test that starts a
# program fails on it too. The reports also go to files, which this script shows; UBSan's beside
# ASan in a g++ build still go to standard error.
rm -rf "$reports"
mkdir -p "$reports"
common="halt_on_error=1:print_stacktrace=1:exitcode=99:log_path=$reports/report"
export UBSAN_OPTIONS="$common"
# Qt's libraries are built without frame pointers; the slow unwinder gives whole allocation
# stacks, so that a suppression matches a library's own allocation and never one of ours.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
asan="$common:check_initialization_order=1:detect_stack_use_after_return=1"

source "$root/scripts/test-jobs.sh"
cd "$build"
# Left out, as they run no code of this build's: the Windows program under Wine and its
# packages (label wine), the Debian packages and the installed program they hold (what ships,
# which a sanitized build does not), and the Windows sources' syntax check (a compiler run).
# test_desktop watches the X server for the fades' 15 ms steps, reading each value as its change
# arrives: a sanitized watcher reads them too late and sees steps repeated or missing.
skipped='^(packages|test_installed|test_desktop)$'
status=0
run() {
    ASAN_OPTIONS="$asan:$1" ctest --output-on-failure -j "$2" -E "$skipped" "${@:3}" || status=1
}
echo "== the tests without the web engine, with leak checking"
run "detect_leaks=1:fast_unwind_on_malloc=0" "$(TestJobs)" -LE '^(webengine|wine)$' "$@"
# The web engine keeps its allocations until the process ends, and Chromium's code in it frees
# some objects with a sized delete of another size; neither is ours to mend. These tests run one
# per core: sanitized, each with Chromium's processes, five at once starved the window's own
# timers, and a fade's 15 ms steps came a second apart.
echo "== the tests that start the web engine"
run "detect_leaks=0:new_delete_type_mismatch=0" "$(nproc)" -L '^webengine$' "$@"

if compgen -G "$reports/report.*" >/dev/null; then
    echo "sanitizer reports:" >&2
    cat "$reports"/report.* >&2
    status=1
fi
exit "$status"
