#!/usr/bin/env bash
# The HTML report of a generated mbox against --csv of the same mbox, in the same run (medians of
# alternating runs, and their ratio), then how long the report's first rows take to reach the
# screen in the browser engine (bench-reportpaint: the load request to the first frame after the
# table's first row stands; cold, then the median of reloads) against a page of one such row.
# Usage: bench/report.sh [messages] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-10000}
runs=${2:-5}

. bench/readerbench.sh tarvelin-read bench-mboxgen bench-reportpaint
mbox="$work/registration.mbox"
"$bin/bench-mboxgen" "$mbox" "$count"

csv_times=()
html_times=()
for _ in $(seq "$runs"); do
    csv_times+=("$(millis "$bin/tarvelin-read" --csv --mbox "$mbox")")
    html_times+=("$(millis "$bin/tarvelin-read" --html "$work/report.html" --mbox "$mbox")")
done
csv_ms=$(printf '%s\n' "${csv_times[@]}" | median)
html_ms=$(printf '%s\n' "${html_times[@]}" | median)

printf 'mbox: %s messages, %s bytes; report %s bytes\n' "$count" "$(stat -c %s "$mbox")" \
    "$(stat -c %s "$work/report.html")"
printf 'runs: %s (medians, alternating)\n' "$runs"
printf '%-34s %10s %14s\n' "" "time (ms)" "ratio to --csv"
printf '%-34s %10s %14s\n' "--csv --mbox" "$csv_ms" "1.00"
awk -v ms="$html_ms" -v c="$csv_ms" \
    'BEGIN { printf "%-34s %10s %14.2f\n", "--html --mbox", ms, ms / (c > 0 ? c : 1) }'

# The yardstick: a page holding just one row of such a table, opened the same way.
printf '<!DOCTYPE html><html><body><table id="applications"><tbody><tr><td>one row</td></tr>'\
'</tbody></table></body></html>\n' >"$work/one-row.html"
paint=("$bin/bench-reportpaint" --runs "$runs")
if [ -z "${DISPLAY:-}" ]; then
    paint=(xvfb-run -a -s "-screen 0 1600x1200x24" "${paint[@]}")
fi
read -r floor_cold floor_reload _ < <("${paint[@]}" "$work/one-row.html" 2>/dev/null)
read -r report_cold report_reload _ < <("${paint[@]}" "$work/report.html" 2>/dev/null)
printf '\nload request to the first rows painted (browser engine, %s reloads, median)\n' "$runs"
printf '%-34s %10s %10s %14s\n' "" "cold (ms)" "reload (ms)" "reload to floor"
printf '%-34s %10s %10s %14s\n' "a page of one row (the floor)" "$floor_cold" "$floor_reload" "1.00"
awk -v name="report of $count applications" -v c="$report_cold" -v w="$report_reload" \
    -v f="$floor_reload" 'BEGIN { printf "%-34s %10s %10s %14.2f\n", name, c, w, w / (f > 0 ? f : 1) }'
