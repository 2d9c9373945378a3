#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly: Wine asks for no Mono or Gecko download and prints
# none of its own debugging. The Windows build's tests run through it (CTest's emulator).
#   wine.sh [--prefix DIR | --copy-of DIR] [--dll-dir DIR]... PROGRAM.exe [ARGUMENTS...]
# --prefix is the Wine prefix (made on first use; default: WINEPREFIX, else ~/.wine); --copy-of
# runs the program in a fresh copy of a booted prefix (scripts/wine-prefix.sh makes one), removed
# once the program and every other process of the copy have ended; a .reg file that
# TARVELIN_WINE_REGISTRY names is imported into the copy first. Each --dll-dir is a folder searched
# for DLLs and Qt's plugins after the program's own folder.
# Wine hands a Windows program none of the caller's QT_ variables, which are Linux Qt's: it passes
# WINEQT_<name> as QT_<name> instead, so a Qt variable meant for the program is set so.
set -euo pipefail

usage="usage: wine.sh [--prefix DIR | --copy-of DIR] [--dll-dir DIR]... PROGRAM.exe [ARGUMENTS...]"
dll_dirs=()
booted=""
while [ $# -gt 0 ]; do
    case "$1" in
    --prefix) export WINEPREFIX="$2"; shift 2 ;;
    --copy-of) booted="$2"; shift 2 ;;
    --dll-dir) dll_dirs+=("$2"); shift 2 ;;
    *) break ;;
    esac
done
if [ $# -eq 0 ]; then
    echo "$usage" >&2
    exit 2
fi

export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# Wine reads these as Windows paths; Z: is the Unix root.
path="" plugins=""
for dir in "${dll_dirs[@]}"; do
    path="${path:+$path;}Z:$dir"
    if [ -d "$dir/../plugins" ]; then
        plugins="${plugins:+$plugins;}Z:$(realpath "$dir/../plugins")"
    fi
done
if [ -n "$path" ]; then
    export WINEPATH="$path${WINEPATH:+;$WINEPATH}"
fi
if [ -n "$plugins" ]; then
    export WINEQT_PLUGIN_PATH="$plugins"
fi
# A program under Wine has no console, so Qt would send its messages, and Qt Test its log, to the
# debugger alone: to the standard output and error instead, where CTest reads a test's results.
export WINEQT_FORCE_STDERR_LOGGING=1
wine="$(command -v wine64 || echo /usr/lib/wine/wine64)"
if [ -z "$booted" ]; then
    exec "$wine" "$@"
fi

# A prefix of its own has a wineserver and a desktop of its own, on the display the program was
# given: programs side by side on displays of their own never share them.
WINEPREFIX="$(mktemp -d)"
export WINEPREFIX
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
# Wine knows a prefix's server by the folder's inode, which the next new folder is likely to get
# once this one is removed: the server must have ended first, or a program of that folder would
# join this server and be killed with it.
trap '"$wineserver" -k 2>/dev/null || true; "$wineserver" -w 2>/dev/null || true
      rm -rf "$WINEPREFIX"' EXIT
cp -a "$booted/." "$WINEPREFIX"
if [ -n "${TARVELIN_WINE_REGISTRY:-}" ]; then
    "$wine" reg import "Z:$(realpath "$TARVELIN_WINE_REGISTRY")"
fi
status=0
"$wine" "$@" || status=$?
# What the program left running (a service, an uninstaller's copy) gets a minute to end.
timeout 60 "$wineserver" -w || true
exit "$status"
