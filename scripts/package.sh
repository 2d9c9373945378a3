#!/usr/bin/env bash
# Installs what is missing, builds (scripts/build.sh) and writes the Debian packages into dist/:
# tarvelin (the wizard) and tarvelin-read (the reader). The build folder is build/, which the
# tests use too, so that the packages carry what was tested; TARVELIN_BUILD_DIR names another.
# scripts/lint-packages.sh checks the result.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${TARVELIN_BUILD_DIR:-build}"

scripts/install-deps.sh
# What the packages carry; the tests are not needed for them.
TARVELIN_BUILD_TARGETS="tarvelin tarvelin-browser tarvelin-mail tarvelin_documents tarvelin-read \
    tarvelin_packaging" scripts/build.sh

# CPack stages the packages in the build tree; dist/ gets only the .deb files, beside the
# Windows packages that scripts/package-windows.sh writes there.
rm -rf "$build/cpack" dist/*.deb
cpack --config "$build/CPackConfig.cmake" -B "$build/cpack"
mkdir -p dist
mv "$build"/cpack/*.deb dist/
ls -l dist/
