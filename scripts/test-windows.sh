#!/usr/bin/env bash
# Cross-builds the standard-library parts for Windows with MinGW-w64 and runs their Windows tests
# under Wine, headless, in a fresh Wine prefix. Usage: scripts/test-windows.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-win}")"
tests=(test_sysinfo_windows test_application_windows)

wine="$(command -v wine64 || echo /usr/lib/wine/wine64)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"

werror=OFF
if [ -n "${CI:-}" ]; then
    werror=ON
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/scripts/mingw-w64-x86_64.cmake" \
    -DTARVELIN_CORE_ONLY=ON -DTARVELIN_WERROR="$werror"
cmake --build "$build" --parallel "$(nproc)" --target "${tests[@]}"

# One fresh prefix per run, started once for all the tests; no display, so Wine shows no
# dialog boxes, and no Mono or Gecko installer is asked for.
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$WINEPREFIX"
trap '"$wineserver" -k 2>/dev/null || true' EXIT

status=0
for test in "${tests[@]}"; do
    echo "== $test (Wine)"
    "$wine" "$build/tests/$test.exe" || status=1
done
"$wineserver" -w
exit "$status"
