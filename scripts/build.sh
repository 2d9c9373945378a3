#!/usr/bin/env bash
# Configures and builds into build/ (or the folder TARVELIN_BUILD_DIR names): everything, or the
# targets TARVELIN_BUILD_TARGETS names. Warnings are errors when CI is set.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="${TARVELIN_BUILD_DIR:-build}"
source scripts/compiler-cache.sh

werror=OFF
if [ -n "${CI:-}" ]; then
    werror=ON
fi
# The prefix is the packages': the program finds its installed parts relative to it.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DTARVELIN_WERROR="$werror" "${CompilerCache[@]}"
targets=()
for target in ${TARVELIN_BUILD_TARGETS:-}; do
    targets+=(--target "$target")
done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
