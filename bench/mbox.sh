#!/usr/bin/env bash
# tarvelin-read on a large mbox against cat of the same file: medians of several runs of
# --check --mbox and --duplicates --mbox, their ratios to cat, and the peak memory of both at two
# mailbox sizes (the mbox is streamed, so the memory of --check should not grow with it).
# Usage: bench/mbox.sh [messages] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-10000}
runs=${2:-5}

. bench/readerbench.sh tarvelin-read bench-mboxgen

small="$work/small.mbox"
large="$work/large.mbox"
"$bin/bench-mboxgen" "$large" "$count"
"$bin/bench-mboxgen" "$small" "$((count / 10))"

median_millis() {
    for _ in $(seq "$runs"); do
        millis "$@"
    done | median
}

peak_kib() {
    /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
}

"$bin/tarvelin-read" --check --mbox "$large" >"$work/check.txt" || true
printf 'mbox: %s messages, %s bytes; %s OK, %s with problems\n' "$count" "$(stat -c %s "$large")" \
    "$(grep -c ': OK$' "$work/check.txt")" "$(grep -vc ': OK$' "$work/check.txt")"
printf 'runs: %s (medians)\n' "$runs"
cat_ms=$(median_millis cat "$large")
check_ms=$(median_millis "$bin/tarvelin-read" --check --mbox "$large")
dup_ms=$(median_millis "$bin/tarvelin-read" --duplicates --mbox "$large")
printf '%-30s %10s %12s\n' "" "time (ms)" "ratio to cat"
printf '%-30s %10s %12s\n' "cat" "$cat_ms" "1.00"
for row in "--check --mbox:$check_ms" "--duplicates --mbox:$dup_ms"; do
    awk -v name="${row%%:*}" -v ms="${row##*:}" -v c="$cat_ms" \
        'BEGIN { printf "%-30s %10s %12.2f\n", name, ms, ms / (c > 0 ? c : 1) }'
done

printf '\npeak memory (KiB)              %10s %12s\n' "$((count / 10)) msgs" "$count msgs"
for mode in --check --duplicates; do
    printf '%-30s %10s %12s\n' "$mode --mbox" "$(peak_kib "$bin/tarvelin-read" "$mode" --mbox "$small")" \
        "$(peak_kib "$bin/tarvelin-read" "$mode" --mbox "$large")"
done
printf '%-30s %10s %12s\n' "cat" "$(peak_kib cat "$small")" "$(peak_kib cat "$large")"
