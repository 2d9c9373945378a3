#!/usr/bin/env bash
# Cross-builds the players' Windows program with MinGW-w64 into build-windows/ (CMake preset
# windows-mingw, warnings as errors): the wizard, its mail and browser modules and the tests that
# run under Wine, or only the targets named as arguments. The Windows SDK comes from
# scripts/windows-sdk.sh; without it this stops (exit 3) with its message.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
source scripts/compiler-cache.sh
TARVELIN_WINDOWS_SDK_DIR="$(scripts/windows-sdk.sh)"
export TARVELIN_WINDOWS_SDK_DIR
# A build configured against another SDK keeps that SDK's paths in its cache (JPEG's, Qt's).
cache=build-windows/CMakeCache.txt
if [ -f "$cache" ] && grep -o 'build-windows-sdk/[^]/ ;]*' "$cache" |
        grep -qvxF "build-windows-sdk/$(basename "$TARVELIN_WINDOWS_SDK_DIR")"; then
    rm "$cache"
fi
cmake --preset windows-mingw "${CompilerCache[@]}"
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build --preset windows-mingw --parallel "$(nproc)" "${targets[@]}"
