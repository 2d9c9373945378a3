#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly: Wine asks for no Mono or Gecko download and prints
# none of its own debugging. The Windows build's tests run through it (CTest's emulator).
#   wine.sh [--prefix DIR] [--dll-dir DIR]... PROGRAM.exe [ARGUMENTS...]
# --prefix is the Wine prefix (made on first use; default: WINEPREFIX, else ~/.wine), and each
# --dll-dir a folder searched for DLLs and Qt's plugins after the program's own folder.
set -euo pipefail

dll_dirs=()
while [ $# -gt 0 ]; do
    case "$1" in
    --prefix) export WINEPREFIX="$2"; shift 2 ;;
    --dll-dir) dll_dirs+=("$2"); shift 2 ;;
    *) break ;;
    esac
done
if [ $# -eq 0 ]; then
    echo "usage: wine.sh [--prefix DIR] [--dll-dir DIR]... PROGRAM.exe [ARGUMENTS...]" >&2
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
    export QT_PLUGIN_PATH="$plugins"
fi
exec "$(command -v wine64 || echo /usr/lib/wine/wine64)" "$@"
