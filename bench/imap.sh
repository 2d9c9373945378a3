#!/usr/bin/env bash
# tarvelin-read --imap on a local Dovecot (scripts/dovecot_test_server.py) holding a generated
# registration folder, at each size given: cold (empty cache) against a sync tool, mbsync (isync)
# pulling the folder into a fresh Maildir and the reader on that Maildir; with a filled cache (one
# new message) against the reader on the same messages as a local Maildir; the peak memory of the
# cold run. Medians, alternating in the same run, with the commands that reached the server
# (Dovecot's rawlog). Each figure is printed beside its bound: cold no slower than mbsync and the
# reader on its Maildir, with a filled cache within 1.2x the local Maildir, the peak memory at the
# largest size within 1.5x that at the smallest.
# It fails when a command fails (the reader exits 0, or 1 for the findings the folder has; mbsync
# exits 0) and when the rows of any IMAP run, cold or cached, differ from the Maildir's. A bound
# exceeded is marked EXCEEDED; it fails the benchmark only with TARVELIN_BENCH_STRICT=1, since
# one round on a busy machine is noisy.
# Usage: bench/imap.sh [messages[,messages...]] [runs]   (10000,50000 and 3 unless given)
set -euo pipefail
cd "$(dirname "$0")/.."
IFS=, read -r -a counts <<<"${1:-10000,50000}"
runs=${2:-3}
strict=${TARVELIN_BENCH_STRICT:-0}

. bench/readerbench.sh tarvelin-read bench-mboxgen

# The Dovecot servers started here, each stopped by its own pid when the benchmark ends.
servers=()
finish() {
    local server
    for server in "${servers[@]}"; do
        kill "$(cat "$server/run/master.pid" 2>/dev/null)" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap finish EXIT
# The mail processes of a root run are nobody's, and must reach their folders.
chmod 711 "$work"
export XDG_CACHE_HOME="$work/cache"

fail() {
    echo "imap: $*" >&2
    exit 1
}

exceeded=0
# judge WHAT A B BOUND: prints WHAT, the ratio A / B and whether it is within BOUND, which the
# benchmark's result remembers.
judge() {
    local ratio said=within
    ratio=$(awk -v a="$2" -v b="$3" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 1) }')
    if ! awk -v r="$ratio" -v b="$4" 'BEGIN { exit !(r <= b) }'; then
        said=EXCEEDED
        exceeded=1
    fi
    printf '%-22s %s (at most %s: %s)\n' "$1" "$ratio" "$4" "$said"
}

# timed NAME COMMAND...: runs COMMAND, whose failure ends the benchmark, and adds its
# milliseconds to the array NAME. What the commands before it wrote is on disk first, so that
# none pays for another's writing.
timed() {
    local -n into=$1
    shift
    local start end
    sync
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    into+=($(((end - start) / 1000000)))
}

# read_into OUT ARGUMENTS...: the reader's standard output in OUT, its standard error beside it;
# an exit status above 1 ends the benchmark.
read_into() {
    local out=$1 status=0
    shift
    "$bin/tarvelin-read" "$@" >"$out" 2>"$out.err" || status=$?
    if [ "$status" -gt 1 ]; then
        fail "tarvelin-read $* exited with $status: $(head -c 2000 "$out.err")"
    fi
}

# The rows of --check output without what names each message (a path or an IMAP URL).
rows() { sed -E 's/^[^ ]+ \(/(/' "$1"; }

# same_rows OUT WHAT: OUT's rows are the local Maildir's, or the benchmark ends.
same_rows() {
    rows "$1" >"$1.rows"
    if ! cmp -s "$local_rows" "$1.rows"; then
        diff "$local_rows" "$1.rows" | head -20 >&2 || true
        fail "the rows of $2 differ from the Maildir's"
    fi
}

# The commands of the sessions since the last call: "<commands> <UID FETCH commands>".
commands() {
    local all=0 fetches=0 log
    for log in "$server"/rawlog/*.in; do
        [ -e "$log" ] || continue
        grep -qxF "$log" "$seen" && continue
        echo "$log" >>"$seen"
        all=$((all + $(grep -c . "$log")))
        fetches=$((fetches + $(grep -c ' UID FETCH ' "$log" || true)))
    done
    echo "$all $fetches"
}

# Every message fetched into the cache, emptied before; its peak memory (KiB) goes to `peaks`.
cold() {
    local out="$work/cold.txt" status=0
    /usr/bin/time -o "$work/peak" -f %M "$bin/tarvelin-read" --check --imap "$url" \
        >"$out" 2>"$out.err" || status=$?
    if [ "$status" -gt 1 ]; then
        fail "tarvelin-read --check --imap $url exited with $status: $(head -c 2000 "$out.err")"
    fi
    peaks+=("$(tail -1 "$work/peak")")
}

through_mbsync() {
    mbsync -q -c "$work/mbsyncrc" registration || fail "mbsync exited with $?"
    read_into "$work/mbsync.txt" --check --maildir "$work/sync/INBOX"
}

# The cache holds every message but the newest, which the cached run fetches.
forget_newest() {
    local folders newest
    folders=$(find "$XDG_CACHE_HOME" -type f -regex '.*/[0-9]+' -printf '%h\n' | sort -u)
    [ "$(echo "$folders" | wc -l)" -eq 1 ] || fail "the cache has no one folder of messages"
    newest=$(find "$folders" -maxdepth 1 -type f -regex '.*/[0-9]+' -printf '%f\n' | sort -n | tail -1)
    rm -f "$folders/$newest"
}

cached() { read_into "$work/cached.txt" --check --imap "$url"; }

local_maildir() { read_into "$work/local-run.txt" --check --maildir "$maildir"; }

row() { printf '%-40s %10s %10s %10s\n' "$1" "$(printf '%s\n' "${@:3}" | median)" ${2}; }

peak_sizes=()
for count in "${counts[@]}"; do
    server="$work/dovecot-$count"
    mkdir "$server"
    servers+=("$server")
    "$bin/bench-mboxgen" "$work/registration.mbox" "$count"
    password=bench-$$
    read -r port _ < <(scripts/dovecot_test_server.py "$server" registration "$password" \
        "$work/registration.mbox" 0)
    [ -n "${port:-}" ] || fail "Dovecot did not start for $count messages"
    url="imaps://registration@127.0.0.1:$port/INBOX"
    maildir="$server/mail/registration"
    cat >"$TARVELIN_CONFIG" <<EOF
[Inbox]
Url=$url
Password=$password
CaFile=$server/ca.crt
EOF
    chmod 600 "$TARVELIN_CONFIG"
    cat >"$work/mbsyncrc" <<EOF
IMAPAccount dovecot
Host 127.0.0.1
Port $port
User registration
Pass $password
SSLType IMAPS
CertificateFile $server/ca.crt

IMAPStore far
Account dovecot

MaildirStore near
Path $work/sync/
Inbox $work/sync/INBOX

Channel registration
Far :far:
Near :near:
Patterns INBOX
Create Near
Sync Pull
SyncState *
EOF
    seen="$work/seen-$count"
    : >"$seen"

    read_into "$work/local.txt" --check --maildir "$maildir"
    local_rows="$work/local.rows"
    rows "$work/local.txt" >"$local_rows"
    # Dovecot's index and the sizes it caches, as a server that has served the folder has them,
    # for the reader and mbsync alike.
    doveadm -c "$server/dovecot.conf" fetch -u registration "uid size.virtual" mailbox INBOX all \
        >/dev/null || fail "doveadm could not read the folder"
    commands >/dev/null
    printf '\nfolder: %s messages, %s bytes in the Maildir of a local Dovecot over IMAPS; %s OK\n' \
        "$count" "$(du -sb "$maildir" | cut -f1)" "$(grep -c ': OK$' "$work/local.txt" || true)"
    cold_ms=() mbsync_ms=() cached_ms=() local_ms=() peaks=()
    for run in $(seq "$runs"); do
        rm -rf "$XDG_CACHE_HOME"
        timed cold_ms cold
        cold_commands=$(commands)
        same_rows "$work/cold.txt" "cold run $run"
        rm -rf "$work/sync"
        mkdir "$work/sync"
        timed mbsync_ms through_mbsync
        mbsync_commands=$(commands)
        forget_newest
        timed cached_ms cached
        cached_commands=$(commands)
        same_rows "$work/cached.txt" "cached run $run"
        timed local_ms local_maildir
    done
    printf 'runs: %s (medians); the rows of every cold and cached run are the Maildir'"'"'s\n' "$runs"
    printf '%-40s %10s %10s %10s\n' "" "time (ms)" "commands" "UID FETCH"
    row "--check --imap, cold" "$cold_commands" "${cold_ms[@]}"
    row "mbsync, then --check --maildir" "$mbsync_commands" "${mbsync_ms[@]}"
    row "--check --imap, cached (1 new message)" "$cached_commands" "${cached_ms[@]}"
    row "--check --maildir of the same messages" "- -" "${local_ms[@]}"
    judge "cold / mbsync:" "$(printf '%s\n' "${cold_ms[@]}" | median)" \
        "$(printf '%s\n' "${mbsync_ms[@]}" | median)" 1.00
    judge "cached / local Maildir:" "$(printf '%s\n' "${cached_ms[@]}" | median)" \
        "$(printf '%s\n' "${local_ms[@]}" | median)" 1.20
    peak=$(printf '%s\n' "${peaks[@]}" | sort -n | tail -1)
    peak_sizes+=("$count:$peak")
    printf 'peak memory of the cold run: %s KiB (the largest of its runs)\n' "$peak"

    kill "$(cat "$server/run/master.pid")" 2>/dev/null || true
    rm -rf "$maildir" "$work/sync" "$XDG_CACHE_HOME" "$work/registration.mbox"
done

if [ "${#peak_sizes[@]}" -gt 1 ]; then
    first=${peak_sizes[0]} last=${peak_sizes[-1]}
    echo
    judge "peak memory, ${last%%:*} / ${first%%:*} messages:" "${last#*:}" "${first#*:}" 1.50
fi
if [ "$exceeded" -ne 0 ] && [ "$strict" = 1 ]; then
    fail "a bound is exceeded"
fi
