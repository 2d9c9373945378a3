#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs them side by side, each for
# SECONDS (60 by default), starting from the seeds in fuzz/seeds/. Fails on any crash, timeout or
# sanitizer report; the input that caused it is left in build-fuzz/artifacts/. The corpus a run
# grows is kept in build-fuzz/corpus/ for the next run. For a long run by hand, e.g.: scripts/fuzz.sh 3600 reader
# TARVELIN_BUILD_ONLY=1 stops after the build.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (targets: reader settings)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
seconds="${1:-60}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(reader settings)
fi

"$root/scripts/install-deps.sh"
source "$root/scripts/compiler-cache.sh"
werror=OFF
if [ -n "${CI:-}" ]; then
    werror=ON
fi
# Objects of clang and g++ must not mix: the fuzz build is a tree of its own.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DTARVELIN_FUZZ=ON -DTARVELIN_WERROR="$werror" "${CompilerCache[@]}"
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}"
if [ -n "${TARVELIN_BUILD_ONLY:-}" ]; then
    exit 0
fi

export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# The targets fuzz side by side, each on a core of its own; their reports follow one another.
pids=()
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    artifacts="$build/artifacts/$target/"
    mkdir -p "$corpus" "$artifacts"
    "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts" \
        "$corpus" "$root/fuzz/seeds/$target" >"$build/fuzz_$target.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    wait "${pids[$i]}" || status=1
    echo "== fuzz_${targets[$i]} for ${seconds}s"
    cat "$build/fuzz_${targets[$i]}.log"
done
exit "$status"
