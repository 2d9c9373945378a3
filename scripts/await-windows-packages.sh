#!/usr/bin/env bash
# The Windows packages' fixture for the Linux tests that run them under Wine. scripts/test.sh
# builds the packages beside the Linux tests and names in TARVELIN_WINDOWS_BUILD_STATUS the file
# where that build's exit status is written when it ends: this waits for it and ends as the build
# did, so that a failed build stops those tests. Exit 3 (no Windows SDK) lets them go on and report
# themselves skipped. Without the variable (CTest run by hand) the tests take what dist/ holds.
set -euo pipefail
status_file="${TARVELIN_WINDOWS_BUILD_STATUS:-}"
if [ -z "$status_file" ]; then
    exit 0
fi
while [ ! -s "$status_file" ]; do
    sleep 1
done
status="$(cat "$status_file")"
echo "The Windows build ended with exit status $status."
if [ "$status" -eq 3 ]; then
    exit 0
fi
exit "$status"
