#!/usr/bin/env bash
# Time from process start to the first painted welcome page, and resident memory then, beside a
# bare Qt window of the same size; medians of several runs and their ratios.
# Usage: bench/startup.sh [runs]   (builds first; runs under Xvfb when there is no display)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}

if [ -z "${DISPLAY:-}" ]; then
    scripts/build.sh >/dev/null
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$runs"
fi
bin=build/bin

measure() {
    local program=$1
    for _ in $(seq "$runs"); do
        "$bin/$program"
    done
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

run() {
    local bare wizard
    bare=$(measure bench-barewindow)
    wizard=$(measure bench-wizardstart)
    local bare_ms bare_kb wizard_ms wizard_kb
    bare_ms=$(cut -d' ' -f1 <<<"$bare" | median)
    bare_kb=$(cut -d' ' -f2 <<<"$bare" | median)
    wizard_ms=$(cut -d' ' -f1 <<<"$wizard" | median)
    wizard_kb=$(cut -d' ' -f2 <<<"$wizard" | median)
    printf 'runs: %s (medians)\n' "$runs"
    printf '%-22s %10s %12s\n' "" "start (ms)" "memory (KiB)"
    printf '%-22s %10s %12s\n' "bare window" "$bare_ms" "$bare_kb"
    printf '%-22s %10s %12s\n' "wizard welcome page" "$wizard_ms" "$wizard_kb"
    awk -v a="$wizard_ms" -v b="$bare_ms" -v c="$wizard_kb" -v d="$bare_kb" \
        'BEGIN { printf "ratio wizard/bare: start %.2fx, memory %.2fx\n", a / b, c / d }'
}

run
