#!/usr/bin/env bash
# Costs of the shipped Windows program, beside yardsticks in the same invocation:
#   - the size of the Windows package: the installer, the portable zip and the folder the
#     installer installs (silently, into a fresh Wine prefix), in bytes, MB and files; beside it
#     the Debian packages in dist/ if scripts/package.sh made them, and their Installed-Size;
#   - spawn -> welcome page painted under Wine (Xvfb, openbox) of tarvelin.exe from the unpacked
#     zip, against a bare Qt window of the same size built with the same SDK (bench-barewindow,
#     stripped as the package strips its programs, started from the same folder so that it loads
#     the same DLLs and plugins); both report through the program's probe. Medians of
#     alternating runs, and the resident memory (VmRSS) of the Unix process the program runs in
#     at that moment, read from outside: under Wine the probe's own figure is the wineserver's,
#     which opens files for its clients.
# The start measured is one with Wine already up, as for a player whose Windows is running: the
# wineserver, Wine's services and its desktop (explorer.exe) stay up between the starts, held by
# a stand-in process (cmd.exe waiting on its input), and one start of each program is discarded
# first. The prefix is the one the installer was installed into.
# Usage: bench/windows.sh [RUNS]   (default 7). Exit 3 when no Windows SDK is at hand.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-7}

if [ -z "${TARVELIN_BENCH_DISPLAY:-}" ]; then
    scripts/package-windows.sh >/dev/null
    cmake --build build-windows --target bench-barewindow --parallel 2 >/dev/null
    export TARVELIN_BENCH_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$runs"
fi

wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
work=$(mktemp -d)
export WINEPREFIX=$work/prefix
wm=""
holder=""
cleanup() {
    exec 4>&- 2>/dev/null || true
    if [ -n "$holder" ]; then
        kill "$holder" 2>/dev/null || true
        wait "$holder" 2>/dev/null || true
    fi
    if [ -d "$WINEPREFIX" ]; then
        "$wineserver" -k 2>/dev/null || true
        "$wineserver" -w 2>/dev/null || true
    fi
    if [ -n "$wm" ]; then
        kill "$wm" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

zip=$(echo dist/Tarvelin-*-win64.zip)
installer=${zip%.zip}.exe

# size_row LABEL BYTES [FILES]
size_row() {
    awk -v name="$1" -v b="$2" -v f="${3:-}" \
        'BEGIN { printf "%-44s %12d %8.1f %6s\n", name, b, b / 1e6, f }'
}

# The installer as a player runs it, silently, without a display so that Wine shows no window.
DISPLAY='' scripts/wine.sh --prefix "$WINEPREFIX" wineboot -i >/dev/null 2>&1
DISPLAY='' scripts/wine.sh --prefix "$WINEPREFIX" "$PWD/$installer" /S >/dev/null 2>&1
"$wineserver" -w
installed="$WINEPREFIX/drive_c/Program Files/Tarvelin"
if [ ! -f "$installed/tarvelin.exe" ]; then
    echo "the installer did not install tarvelin.exe into $installed" >&2
    exit 1
fi

printf '%-44s %12s %8s %6s\n' "package size" bytes MB files
size_row "Windows installer $(basename "$installer")" "$(stat -c %s "$installer")" 1
size_row "Windows zip $(basename "$zip")" "$(stat -c %s "$zip")" \
    "$(unzip -Z1 "$zip" | grep -vc '/$')"
size_row "Windows installed folder (du -sb)" "$(du -sb "$installed" | cut -f1)" \
    "$(find "$installed" -type f | wc -l)"
debs=(dist/*.deb)
if [ -e "${debs[0]}" ]; then
    for deb in "${debs[@]}"; do
        size_row "Linux $(basename "$deb")" "$(stat -c %s "$deb")" 1
        kib=$(dpkg-deb -f "$deb" Installed-Size)
        size_row "  installed (Installed-Size: $kib KiB)" "$((kib * 1024))" \
            "$(dpkg-deb -c "$deb" | grep -c '^-')"
    done
else
    echo "Linux packages: no dist/*.deb (scripts/package.sh makes them)"
fi

# The shipped folder, and the yardstick beside the program in it.
unzip -q "$zip" -d "$work"
folder=$work/$(basename "$zip" .zip)
x86_64-w64-mingw32-strip -o "$folder/bench-barewindow.exe" build-windows/bin/bench-barewindow.exe

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
sleep 1

# The stand-in for a running session: without a user process Wine closes its desktop a second
# after the last window and ends its services a few seconds later.
mkfifo "$work/hold"
exec 4<>"$work/hold"
(exec scripts/wine.sh --prefix "$WINEPREFIX" cmd.exe <"$work/hold" >/dev/null 2>&1 4>&-) &
holder=$!
sleep 3

. bench/median.sh

# startup_run PROGRAM.exe: prints "<ms> <VmRSS KiB>" at its first "welcome-painted" report.
startup_run() {
    local out=$work/stderr spawned pid line rss="" key value ms seen=""
    rm -f "$out"
    mkfifo "$out"
    # Read and write, so that neither side waits for the other to open it.
    exec 3<>"$out"
    spawned=$(date +%s%N)
    (cd "$folder" && TARVELIN_PROBE=1 TARVELIN_PROBE_SPAWNED=$spawned \
        exec "$root/scripts/wine.sh" --prefix "$WINEPREFIX" "$folder/$1") \
        2>"$out" >/dev/null 3>&- 4>&- &
    pid=$!
    # The memory is read as soon as the line arrives, before the wizard goes on to warm its
    # browser.
    while IFS= read -r -t 60 -u 3 line; do
        seen+="$line"$'\n'
        case $line in
        "probe welcome-painted "*)
            while read -r key value _; do
                if [ "$key" = VmRSS: ]; then
                    rss=$value
                fi
            done <"/proc/$pid/status"
            break
            ;;
        esac
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    exec 3<&-
    if [ -z "$rss" ]; then
        printf "no probe report 'welcome-painted' from %s; it printed:\n%s" "$1" "$seen" >&2
        return 1
    fi
    read -r _ _ ms _ <<<"$line"
    echo "$ms $rss"
    # Lets Wine's desktop and services settle after the program's end.
    sleep 1
}

startup_run bench-barewindow.exe >/dev/null
startup_run tarvelin.exe >/dev/null
bare=()
wizard=()
for _ in $(seq "$runs"); do
    bare+=("$(startup_run bench-barewindow.exe)")
    wizard+=("$(startup_run tarvelin.exe)")
done

bare_ms=$(column 1 "${bare[@]}")
bare_kib=$(column 2 "${bare[@]}")
wizard_ms=$(column 1 "${wizard[@]}")
wizard_kib=$(column 2 "${wizard[@]}")

printf 'start-up under %s, Wine already up: runs: %s (medians)\n' "$(scripts/wine.sh --version)" "$runs"
printf '%-44s %10s %12s\n' "" "time (ms)" "VmRSS (KiB)"
printf '%-44s %10s %12s\n' "bare window: spawn -> painted" "$bare_ms" "$bare_kib"
printf '%-44s %10s %12s\n' "tarvelin.exe: spawn -> welcome page painted" "$wizard_ms" "$wizard_kib"
awk -v a="$wizard_ms" -v c="$wizard_kib" -v b="$bare_ms" -v d="$bare_kib" \
    'BEGIN { printf "ratio tarvelin.exe/bare: start %.2fx, memory %.2fx\n", a / b, c / d }'
every() { printf '%s\n' "$@" | cut -d' ' -f1 | paste -sd' '; }
printf 'all runs (ms): bare %s; tarvelin.exe %s\n' "$(every "${bare[@]}")" "$(every "${wizard[@]}")"
