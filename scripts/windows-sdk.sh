#!/usr/bin/env bash
# Prints the folder of the unpacked Windows SDK (Qt base, libcurl and libjpeg-turbo built for
# x86_64-w64-mingw32), unpacking it first when needed. The archive comes from
# TARVELIN_WINDOWS_SDK (the .tar.xz or the folder holding it), else from ../shared/windows-sdk/
# beside the checkout, or beside the local checkout it was cloned from. Exits 3 with a message on
# standard error when none has it, and 1 when the archive found is not the one this build expects.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The archive this build expects, by its sha256 and file name (windows-sdk.sha256, one line in
# sha256sum's form, which the tests read too): a copy that was altered, cut short or rebuilt
# differently is refused. It unpacks to a folder of its name.
read -r sha256 file <"$root/scripts/windows-sdk.sha256"
name="${file%.tar.xz}"

# A clone of a local checkout (as CI makes) finds the archive beside its origin.
origin="$(git -C "$root" config --get remote.origin.url 2>/dev/null || true)"
beside_origin=""
if [ -n "$origin" ] && [ -d "$origin" ]; then
    beside_origin="$origin/../shared/windows-sdk"
fi

archive=""
for candidate in "${TARVELIN_WINDOWS_SDK:-}" "$root/../shared/windows-sdk" "$beside_origin"; do
    if [ -z "$candidate" ]; then
        continue
    fi
    if [ -d "$candidate" ]; then
        candidate="$candidate/$name.tar.xz"
    fi
    if [ -f "$candidate" ]; then
        archive="$(realpath "$candidate")"
        break
    fi
done
if [ -z "$archive" ]; then
    cat >&2 <<MESSAGE
windows-sdk: no $name.tar.xz found.
  Set TARVELIN_WINDOWS_SDK to the archive (or to the folder holding it), or put it into
  ../shared/windows-sdk/ beside this checkout. To build one: build.sh beside the archive
  rebuilds it from Debian's own sources with MinGW-w64 (deb-src lines needed; about 70
  minutes on 2 cores), see its README.md.
MESSAGE
    exit 3
fi

sum="$(sha256sum "$archive" | cut -d ' ' -f 1)"
if [ "$sum" != "$sha256" ]; then
    cat >&2 <<MESSAGE
windows-sdk: $archive is not the expected archive.
  Its sha256 is $sum, where $sha256 is expected.
  Replace it with the published $name.tar.xz, or rebuild it with build.sh beside the archive.
MESSAGE
    exit 1
fi

# Unpacked once per archive: a stamp names the sum of the archive it came from.
cache="$root/build-windows-sdk"
stamp="$cache/$name.sha256"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$sum" ]; then
    rm -rf "$cache"
    mkdir -p "$cache"
    tar -xJf "$archive" -C "$cache"
    echo "$sum" >"$stamp"
fi
echo "$cache/$name"
