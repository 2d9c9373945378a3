#!/usr/bin/env bash
# Costs of the shipped program, build/bin/tarvelin, under Xvfb with openbox, beside yardsticks in
# the same invocation (medians of alternating runs):
#   - spawn -> welcome page painted, and resident memory then, against a bare Qt window of the
#     same size (bench-barewindow), and against the floor of any window showing the welcome page:
#     the bare window with only the page's picture and a line of its text (bench-barepage); all
#     report through the program's own probe;
#   - click on "Начать!" -> the rules document on the screen, cold (clicked as soon as the
#     welcome page stands) and warmed (clicked after 3 s on the welcome page), seen through the
#     X server by bench-clickwatch;
#   - the longest stall of the event loop in the first 5 s on the welcome page (warming included),
#     without Chromium's sandbox (as root) and with it, as players run it (a normal user; as
#     root, the benchmark creates one, tarvelin-bench);
#   - what fitting the window to the screen costs: spawn -> welcome page painted, and memory, at
#     150 % on a 1920 x 1080 screen, where the window (1515 x 1115 at that scale) does not fit and
#     the program starts Qt a second time at the scale that fits, against the same program at
#     150 % on a 2560 x 1440 screen, where it fits at once; each screen an Xvfb of its own with
#     openbox, its scale set as desktops set it (Xft.dpi 144);
#   - peak resident memory of the program and its browser processes over a walk through all five
#     pages by real input (it waits out the 180 s of reading time), against a minimal program that
#     only shows the rules archive in a web view (bench-webviewonly, GL as Qt's documentation
#     sets it up, and in software as the wizard renders).
# Usage: bench/startup.sh [RUNS] [WALKS]   (defaults 7 and 1; WALKS=0 skips the walk)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
walks=${2:-1}

if [ -z "${TARVELIN_BENCH_DISPLAY:-}" ]; then
    scripts/build.sh >/dev/null
    export TARVELIN_BENCH_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$runs" "$walks"
fi

openbox --sm-disable >/dev/null 2>&1 &
background=($!)
trap 'kill "${background[@]}" 2>/dev/null || true' EXIT

# screen_at_150 VARIABLE SIZE: an X server of its own of SIZE at 150 %, with openbox; its display
# name goes into VARIABLE.
screen_at_150() {
    local number
    number=$(mktemp)
    # -noreset: the scale set below stays when the last client goes.
    Xvfb -displayfd 3 -screen 0 "${2}x24" -nolisten tcp -noreset 3>"$number" >/dev/null 2>&1 &
    background+=($!)
    for _ in $(seq 100); do
        [ -s "$number" ] && break
        sleep 0.1
    done
    printf -v "$1" ':%s' "$(head -n1 "$number")"
    rm -f "$number"
    DISPLAY=${!1} xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER 'Xft.dpi:	144'
    DISPLAY=${!1} openbox --sm-disable >/dev/null 2>&1 &
    background+=($!)
}
screen_at_150 fits_display 2560x1440
screen_at_150 refit_display 1920x1080
sleep 1

bin=$PWD/${TARVELIN_BUILD_DIR:-build}/bin
log=$(mktemp)
export QTWEBENGINE_DISABLE_SANDBOX=1 TARVELIN_PROBE=1
# Both windows stand at the centre of the 1280 x 1024 screen.
x0=135
y0=140

. bench/median.sh

# Waits for the probe's report of an event in the log; prints "<ms> <value>".
report() {
    local event=$1
    for _ in $(seq 600); do
        if grep -q "^probe $event " "$log"; then
            grep -m1 "^probe $event " "$log" | cut -d' ' -f3,4
            return
        fi
        sleep 0.02
    done
    echo "no probe report '$event'" >&2
    return 1
}

start() {
    : >"$log"
    # The probe counts from the spawn, recorded here: the process's own record of its start has
    # 10 ms steps.
    local spawned
    spawned=$(date +%s%N)
    (cd "$bin" && TARVELIN_PROBE_SPAWNED=$spawned exec "$@") 2>"$log" >/dev/null &
    pid=$!
}

stop() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

click() {
    xdotool mousemove "$((x0 + $1))" "$((y0 + $2))" click 1
    sleep 0.4
}

# Resident memory of a process and its children, at its peak for each (KiB).
peak_tree_kib() {
    local total=0 p
    for p in $({ echo "$1"; pgrep -f QtWebEngineProcess; } | sort -u); do
        [ -r "/proc/$p/status" ] || continue
        total=$((total + $(awk '/^VmHWM:/ { print $2 }' "/proc/$p/status")))
    done
    echo "$total"
}

startup_run() {
    start "$@"
    report welcome-painted
    stop
}

# fit_run DISPLAY: "<ms> <KiB> <window scale in thousandths>" of one start on DISPLAY.
fit_run() {
    start env DISPLAY="$1" ./tarvelin
    local scale
    scale=$(report window-scale | cut -d' ' -f2)
    echo "$(report welcome-painted) $scale"
    stop
}

click_run() {
    local warm=$1
    start ./tarvelin
    report welcome-painted >/dev/null
    if [ "$warm" = warm ]; then
        sleep 3
    fi
    "$bin/bench-clickwatch" $((x0 + 930)) $((y0 + 713)) $((x0 + 604)) $((y0 + 82)) 6000 | cut -d' ' -f1
    stop
}

# stall_run STARTER [ARGS...]: the longest stall of one start.
stall_run() {
    "$@"
    report stall | cut -d' ' -f2
    stop
}

# The program as a player starts it: a normal user, the sandbox on, from the player's home.
as_player=(env -u QTWEBENGINE_DISABLE_SANDBOX)
player_home=$HOME
if [ "$(id -u)" -eq 0 ]; then
    player=tarvelin-bench
    id "$player" >/dev/null 2>&1 || useradd --create-home --shell /bin/sh "$player"
    player_home=$(getent passwd "$player" | cut -d: -f6)
    install -o "$player" -m 600 "$XAUTHORITY" "$player_home/.Xauthority"
    as_player=(setpriv --reuid="$player" --regid="$player" --init-groups -- env -i
        HOME="$player_home" DISPLAY="$DISPLAY" XAUTHORITY="$player_home/.Xauthority"
        PATH=/usr/bin:/bin TARVELIN_PROBE=1)
fi

start_as_player() {
    : >"$log"
    local spawned
    spawned=$(date +%s%N)
    (cd "$player_home" && exec "${as_player[@]}" TARVELIN_PROBE_SPAWNED="$spawned" "$bin/tarvelin") \
        2>"$log" >/dev/null &
    pid=$!
}

walk_run() {
    start ./tarvelin
    report welcome-painted >/dev/null
    click 930 713 # Начать!
    sleep 183     # the reading time
    click 938 713 # Далее
    click 330 130
    xdotool type --delay 20 Sniper
    click 330 186
    xdotool type --delay 20 43215
    click 748 130
    xdotool type --delay 20 Ivan
    click 748 210
    xdotool type --delay 20 Moscow
    click 590 170 # the year of the birth date, twenty years back
    for _ in $(seq 20); do xdotool key Down; done
    click 938 713 # Далее
    click 504 592 # Начать тест!
    local key=BCCDAABCABCBBADDACCC answer
    for i in $(seq 0 19); do
        answer=${key:$i:1}
        case $answer in
        A) click 292 480 ;;
        B) click 292 584 ;;
        C) click 716 480 ;;
        D) click 716 584 ;;
        esac
    done
    click 938 713 # Далее: the finish page
    sleep 2
    [ -f "$bin/43215.bf2" ] || echo "the walk did not reach the finish page" >&2
    peak_tree_kib "$pid"
    stop
    rm -f "$bin/43215.bf2"
}

webview_run() {
    start ./bench-webviewonly "$bin/html/rules.mht" "$@"
    sleep 8
    peak_tree_kib "$pid"
    stop
}

bare=()
floor=()
wizard=()
cold=()
warm=()
stalls=()
sandboxed=()
fits=()
refit=()
for _ in $(seq "$runs"); do
    bare+=("$(startup_run ./bench-barewindow)")
    floor+=("$(startup_run ./bench-barepage)")
    wizard+=("$(startup_run ./tarvelin)")
    cold+=("$(click_run cold)")
    warm+=("$(click_run warm)")
    stalls+=("$(stall_run start ./tarvelin)")
    sandboxed+=("$(stall_run start_as_player)")
    fits+=("$(fit_run "$fits_display")")
    refit+=("$(fit_run "$refit_display")")
done

bare_ms=$(column 1 "${bare[@]}")
bare_kib=$(column 2 "${bare[@]}")
floor_ms=$(column 1 "${floor[@]}")
floor_kib=$(column 2 "${floor[@]}")
wizard_ms=$(column 1 "${wizard[@]}")
wizard_kib=$(column 2 "${wizard[@]}")

printf 'runs: %s (medians)\n' "$runs"
printf '%-44s %10s %12s\n' "" "time (ms)" "memory (KiB)"
printf '%-44s %10s %12s\n' "bare window: spawn -> painted" "$bare_ms" "$bare_kib"
printf '%-44s %10s %12s\n' "floor: bare window, picture and a text line" "$floor_ms" "$floor_kib"
printf '%-44s %10s %12s\n' "wizard: spawn -> welcome page painted" "$wizard_ms" "$wizard_kib"
# ratio NAME MS KIB BASE_MS BASE_KIB [NOTE]: start and memory of one program against another.
ratio() {
    awk -v name="$1" -v a="$2" -v c="$3" -v b="$4" -v d="$5" -v note="${6:-}" \
        'BEGIN { printf "ratio %s: start %.2fx%s, memory %.2fx%s\n", name, a / b, note, c / d, note }'
}
ratio wizard/bare "$wizard_ms" "$wizard_kib" "$bare_ms" "$bare_kib" " (target <= 1.3x)"
ratio floor/bare "$floor_ms" "$floor_kib" "$bare_ms" "$bare_kib"
ratio wizard/floor "$wizard_ms" "$wizard_kib" "$floor_ms" "$floor_kib"
printf '%-44s %10s\n' "click -> rules document painted, cold" "$(printf '%s\n' "${cold[@]}" | median)"
printf '%-44s %10s   (target <= 300)\n' "click -> rules document painted, warmed" "$(printf '%s\n' "${warm[@]}" | median)"
printf '%-44s %10s   (all: %s)\n' "longest event-loop stall, welcome page" "$(printf '%s\n' "${stalls[@]}" | median)" "${stalls[*]}"
printf '%-44s %10s   (all: %s)\n' "the same, a normal user, sandbox on" "$(printf '%s\n' "${sandboxed[@]}" | median)" "${sandboxed[*]}"
fits_ms=$(column 1 "${fits[@]}")
fits_kib=$(column 2 "${fits[@]}")
refit_ms=$(column 1 "${refit[@]}")
refit_kib=$(column 2 "${refit[@]}")
printf '%-44s %10s %12s   (window scale %s)\n' "150 %, fits 2560 x 1440: spawn -> painted" "$fits_ms" "$fits_kib" "$(column 3 "${fits[@]}" | awk '{ print $1 / 1000 }')"
printf '%-44s %10s %12s   (window scale %s)\n' "150 %, 1920 x 1080: second start, painted" "$refit_ms" "$refit_kib" "$(column 3 "${refit[@]}" | awk '{ print $1 / 1000 }')"
ratio "second start/fits" "$refit_ms" "$refit_kib" "$fits_ms" "$fits_kib"
awk -v a="$refit_ms" -v b="$fits_ms" 'BEGIN { printf "the second start costs %d ms\n", a - b }'

if [ "$walks" -gt 0 ]; then
    walk=()
    gl=()
    software=()
    for _ in $(seq "$walks"); do
        walk+=("$(walk_run)")
        gl+=("$(webview_run)")
        software+=("$(webview_run --software)")
    done
    walk_kib=$(printf '%s\n' "${walk[@]}" | median)
    gl_kib=$(printf '%s\n' "${gl[@]}" | median)
    software_kib=$(printf '%s\n' "${software[@]}" | median)
    printf 'walks: %s (medians); peak resident memory, program and browser processes (KiB)\n' "$walks"
    printf '%-44s %12s\n' "wizard: walk through all five pages" "$walk_kib"
    printf '%-44s %12s\n' "web view only (GL, as documented)" "$gl_kib"
    printf '%-44s %12s\n' "web view only (software)" "$software_kib"
    awk -v a="$walk_kib" -v b="$gl_kib" -v c="$software_kib" \
        'BEGIN { printf "ratio wizard/web view: %.2fx against GL, %.2fx against software (target <= 1.2x)\n", a / b, a / c }'
fi
rm -f "$log"
