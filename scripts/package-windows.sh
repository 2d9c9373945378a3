#!/usr/bin/env bash
# Builds what the Windows packages hold (scripts/build-windows.sh windows_packaged; not the
# tests) and packs the portable folder with CPack:
# dist/Tarvelin-<version>-win64.exe, the installer (Debian's NSIS), and
# dist/Tarvelin-<version>-win64.zip. Exit 3 when no Windows SDK is at hand. Given a code-signing
# certificate, everything they ship is signed (scripts/sign-windows.sh); else they are unsigned.
set -euo pipefail
cd "$(dirname "$0")/.."
# No packages of an earlier build may stand in for this one's.
rm -f dist/Tarvelin-*-win64.exe dist/Tarvelin-*-win64.zip
# The reader is no part of the packages: the Linux tests run it under Wine beside the Linux one.
scripts/build-windows.sh windows_packaged tarvelin-read
if [ -z "${TARVELIN_SIGNING_CERTIFICATE:-}" ]; then
    echo "The Windows packages are unsigned: TARVELIN_SIGNING_CERTIFICATE names no certificate."
fi
cpack --preset windows-mingw
# CPack's staging folder, which it keeps beside the packages.
rm -rf dist/_CPack_Packages
