# Sourced by the reader's benchmarks (bench/mbox.sh, bench/report.sh): builds the given targets,
# makes a work folder that goes with the script, and gives the timing helpers.
# Usage: . bench/readerbench.sh TARGET...

if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build --target "$@" >/dev/null
bin=build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The built-in key, the one the generator enciphers with: a settings file without keys (a missing
# one is an error).
export TARVELIN_CONFIG="$work/empty.ini"
: >"$TARVELIN_CONFIG"

# Milliseconds of one run of the command, its output thrown away.
millis() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

. bench/median.sh
