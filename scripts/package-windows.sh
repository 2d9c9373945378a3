#!/usr/bin/env bash
# Builds what the Windows packages hold (scripts/build-windows.sh windows_packaged; not the
# tests) and packs the portable folders with CPack: the players' installer (Debian's NSIS) and zip,
# dist/Tarvelin-<version>-win64.exe and .zip, and the administrators', with the desk and the
# reader, dist/tarvelin-desk-<version>-win64.exe and .zip. Exit 3 when no Windows SDK is at hand.
# Given a code-signing certificate, everything they ship is signed (scripts/sign-windows.sh); else
# they are unsigned.
set -euo pipefail
cd "$(dirname "$0")/.."
# No packages of an earlier build may stand in for this one's.
rm -f dist/Tarvelin-*-win64.exe dist/Tarvelin-*-win64.zip \
    dist/tarvelin-desk-*-win64.exe dist/tarvelin-desk-*-win64.zip
scripts/build-windows.sh windows_packaged
if [ -z "${TARVELIN_SIGNING_CERTIFICATE:-}" ]; then
    echo "The Windows packages are unsigned: TARVELIN_SIGNING_CERTIFICATE names no certificate."
fi
cpack --preset windows-mingw
cpack --preset windows-mingw-desk
# CPack's staging folder, which it keeps beside the packages.
rm -rf dist/_CPack_Packages
