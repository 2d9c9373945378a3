#!/usr/bin/env bash
# Makes a Wine prefix afresh in DIR, booted without a display so that Wine shows no window, and
# waits until its Wine processes have ended, so that the folder can be copied whole. The Wine
# tests copy one such prefix for each prefix of their own, booted once per run.
#   wine-prefix.sh DIR
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: wine-prefix.sh DIR" >&2
    exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
rm -rf "$1"
DISPLAY= "$here/wine.sh" --prefix "$1" wineboot --init
WINEPREFIX="$1" "$(command -v wineserver || echo /usr/lib/wine/wineserver)" -w
