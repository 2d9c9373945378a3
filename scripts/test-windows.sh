#!/usr/bin/env bash
# Runs the Windows build's tests (build-windows/, scripts/build-windows.sh makes it) under Wine
# on a virtual X display: every test but those that need the SMTP test server, which runs under
# Linux's Python. CTest starts each through scripts/wine.sh, in the build's own Wine prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset windows-mingw "$@"
