#!/usr/bin/env bash
# Runs a command on an X display of its own: an Xvfb that picks a free display number itself
# (-displayfd), so that tests that open windows run side by side without sharing a screen, a
# window manager or the keyboard's focus. The display ends with the command; its exit status is
# the command's. TARVELIN_XVFB_SCREEN sets the screen (1280x1024x24 unless set).
# Usage: scripts/xdisplay.sh COMMAND [ARGUMENTS...]
set -euo pipefail

number="$(mktemp)"
Xvfb -displayfd 3 -screen 0 "${TARVELIN_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$number" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$number"' EXIT
for _ in $(seq 200); do
    if [ -s "$number" ]; then
        break
    fi
    if ! kill -0 "$server" 2>/dev/null; then
        echo "xdisplay: Xvfb did not start" >&2
        exit 1
    fi
    sleep 0.05
done
if [ ! -s "$number" ]; then
    echo "xdisplay: Xvfb gave no display within 10 s" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$number")"
unset XAUTHORITY
status=0
"$@" || status=$?
exit "$status"
