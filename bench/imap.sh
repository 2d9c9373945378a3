#!/usr/bin/env bash
# tarvelin-read --imap on a local Dovecot (scripts/dovecot_test_server.py) holding a generated
# registration folder: cold (empty cache) against the road through a sync tool, mbsync (isync)
# pulling the folder into a fresh Maildir and the reader on that Maildir; warm (one new message)
# against the reader on the same messages as a local Maildir; medians, alternating in the same
# run, and the commands that reached the server, from Dovecot's rawlog.
# Usage: bench/imap.sh [messages] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-10000}
runs=${2:-5}

. bench/readerbench.sh tarvelin-read bench-mboxgen

server="$work/dovecot"
trap 'kill "$(cat "$server/run/master.pid" 2>/dev/null)" 2>/dev/null || true; rm -rf "$work"' EXIT
# The mail processes of a root run are nobody's, and must reach their folders.
chmod 711 "$work"
mkdir "$server"
"$bin/bench-mboxgen" "$work/registration.mbox" "$count"
password=bench-$$
read -r port _ < <(scripts/dovecot_test_server.py "$server" registration "$password" \
    "$work/registration.mbox" 0)
url="imaps://registration@127.0.0.1:$port/INBOX"
maildir="$server/mail/registration"
cat >"$TARVELIN_CONFIG" <<EOF
[Inbox]
Url=$url
Password=$password
CaFile=$server/ca.crt
EOF
export XDG_CACHE_HOME="$work/cache"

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

# The commands of the sessions since the last call: "<commands> <UID FETCH commands>".
seen="$work/seen"
: >"$seen"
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

cold() {
    rm -rf "$XDG_CACHE_HOME"
    "$bin/tarvelin-read" --check --imap "$url"
}
mbsync_road() {
    rm -rf "$work/sync"
    mkdir "$work/sync"
    mbsync -q -c "$work/mbsyncrc" registration && "$bin/tarvelin-read" --check --maildir "$work/sync/INBOX"
}
# The cache holds every message but the newest: the run fetches that one.
warm() {
    local folder
    folder=$(echo "$XDG_CACHE_HOME"/tarvelin/imap/*/*)
    rm -f "$folder/$(ls "$folder" | sort -n | tail -1)"
    "$bin/tarvelin-read" --check --imap "$url"
}
local_maildir() { "$bin/tarvelin-read" --check --maildir "$maildir"; }

"$bin/tarvelin-read" --check --maildir "$maildir" >"$work/local.txt" || true
cold >"$work/imap.txt" || true
sed -E 's/^[^ ]+ \(/(/' "$work/local.txt" >"$work/local.rows"
sed -E 's/^[^ ]+ \(/(/' "$work/imap.txt" >"$work/imap.rows"
cmp -s "$work/local.rows" "$work/imap.rows" || { echo "imap: rows differ from the Maildir's" >&2; exit 1; }
printf 'folder: %s messages, %s bytes in the Maildir of a local Dovecot over IMAPS; %s OK\n' \
    "$count" "$(du -sb "$maildir" | cut -f1)" "$(grep -c ': OK$' "$work/imap.txt")"
commands >/dev/null
cold_ms=() road_ms=() warm_ms=() local_ms=()
for _ in $(seq "$runs"); do
    cold_ms+=("$(millis cold)")
    cold_commands=$(commands)
    road_ms+=("$(millis mbsync_road)")
    road_commands=$(commands)
    warm_ms+=("$(millis warm)")
    warm_commands=$(commands)
    local_ms+=("$(millis local_maildir)")
done
printf 'runs: %s (medians)\n' "$runs"
printf '%-40s %10s %10s %10s\n' "" "time (ms)" "commands" "UID FETCH"
row() { printf '%-40s %10s %10s %10s\n' "$1" "$(printf '%s\n' "${@:3}" | median)" ${2}; }
row "--check --imap, cold" "$cold_commands" "${cold_ms[@]}"
row "mbsync, then --check --maildir" "$road_commands" "${road_ms[@]}"
row "--check --imap, warm (1 new message)" "$warm_commands" "${warm_ms[@]}"
row "--check --maildir of the same messages" "- -" "${local_ms[@]}"
awk -v c="$(printf '%s\n' "${cold_ms[@]}" | median)" -v r="$(printf '%s\n' "${road_ms[@]}" | median)" \
    -v w="$(printf '%s\n' "${warm_ms[@]}" | median)" -v l="$(printf '%s\n' "${local_ms[@]}" | median)" \
    'BEGIN { printf "cold / mbsync road: %.2f   warm / local Maildir: %.2f\n", c / r, w / l }'
