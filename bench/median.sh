# Sourced by the benchmarks from the source folder: the medians their figures are.

# The median of the numbers on standard input, one a line.
median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# column N LINE...: the median of the Nth blank-separated field of the lines.
column() { printf '%s\n' "${@:2}" | cut -d' ' -f"$1" | median; }
