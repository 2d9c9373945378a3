#!/usr/bin/env bash
# Reading a generated Maildir through the window (tarvelin-desk, its probe pressing «Прочитать» on
# the remembered source and ending with the reading, on Qt's offscreen platform) against
# tarvelin-read --html on the same folder, in the same run (medians of alternating runs, and
# their ratio; the window may cost at most 1.1 times the command line).
# Usage: bench/desk.sh [messages] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-10000}
runs=${2:-5}

. bench/readerbench.sh tarvelin-read tarvelin-desk bench-mboxgen
mbox="$work/registration.mbox"
maildir="$work/Maildir"
"$bin/bench-mboxgen" "$mbox" "$count"
# Each message a file of the Maildir, named and timed as a delivery agent writes it.
/usr/bin/python3 - "$mbox" "$maildir" <<'PY'
import os, sys
mbox, maildir = sys.argv[1:]
for sub in ("cur", "new", "tmp"):
    os.makedirs(os.path.join(maildir, sub), exist_ok=True)
messages = []
with open(mbox, "rb") as lines:
    for line in lines:
        if line.startswith(b"From "):
            messages.append([])
        elif messages:
            messages[-1].append(line)
for number, body in enumerate(messages):
    with open(os.path.join(maildir, "cur", f"{1700000000 + number}.M{number}P1.bench:2,S"), "wb") as out:
        out.write(b"".join(body))
PY

# The window's remembered source, and a desktop that opens the report in nothing.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/Tarvelin" "$work/path"
printf '[Source]\nKind=maildir\nMaildir=%s\n' "$maildir" >"$XDG_CONFIG_HOME/Tarvelin/tarvelin-desk.conf"
printf '#!/bin/sh\nexit 0\n' >"$work/path/xdg-open"
chmod +x "$work/path/xdg-open"

cli_times=()
desk_times=()
for _ in $(seq "$runs"); do
    cli_times+=("$(millis "$bin/tarvelin-read" --html "$work/report.html" --maildir "$maildir")")
    desk_times+=("$(PATH="$work/path:$PATH" QT_QPA_PLATFORM=offscreen \
        TARVELIN_DESK_READ_AND_QUIT=1 millis "$bin/tarvelin-desk")")
done
cli_ms=$(printf '%s\n' "${cli_times[@]}" | median)
desk_ms=$(printf '%s\n' "${desk_times[@]}" | median)

printf 'Maildir: %s messages; report %s bytes\n' "$count" "$(stat -c %s "$work/report.html")"
printf 'runs: %s (medians, alternating)\n' "$runs"
printf '%-40s %10s %12s\n' "" "time (ms)" "ratio"
printf '%-40s %10s %12s\n' "tarvelin-read --html --maildir" "$cli_ms" "1.00"
awk -v ms="$desk_ms" -v c="$cli_ms" \
    'BEGIN { printf "%-40s %10s %12.2f\n", "tarvelin-desk, «Прочитать» to the counts", ms, ms / (c > 0 ? c : 1) }'
