#!/usr/bin/env bash
# Runs the Windows build's tests (build-windows/, scripts/build-windows.sh makes it) under Wine,
# side by side, each that needs a display on one of its own: every test but those that need the
# SMTP test server, which runs under Linux's Python. CTest starts each through scripts/wine.sh, in
# the build's own Wine prefix. Extra arguments go to CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/test-jobs.sh
ctest --preset windows-mingw -j "$(TestJobs)" "$@"
