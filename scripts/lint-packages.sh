#!/usr/bin/env bash
# Checks the packages in dist/ (scripts/package.sh writes them): lintian on every .deb, where any
# error fails the run, and the files they carry as a desktop reads them: the menu entry
# (desktop-file-validate, no error or warning), the AppStream metainfo (appstreamcli) and the
# manual pages (man, no warning).
#
# Lintian's remaining remarks are informational, and kept:
#   binary-has-unneeded-section .comment: CMake's install strip (CPACK_STRIP_FILES) calls strip
#     without options; the section holds only the compiler's version.
#   hardening-no-bindnow, hardening-no-fortify-functions: the build uses CMake's flags for
#     RelWithDebInfo, not dpkg-buildflags.
#   spelling-error-in-binary "ment": the second half of "Comment", which the compiler stores as
#     two immediate values.
set -euo pipefail
cd "$(dirname "$0")/.."

shopt -s nullglob
debs=(dist/*.deb)
if [ ${#debs[@]} -eq 0 ]; then
    echo "lint-packages: no packages in dist/; scripts/package.sh makes them" >&2
    exit 1
fi

status=0
echo "== lintian"
report="$(lintian --display-info "${debs[@]}" 2>&1)" || status=1
echo "$report"
if grep -q '^E: ' <<<"$report"; then
    status=1
fi

unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
for deb in "${debs[@]}"; do
    dpkg-deb -x "$deb" "$unpacked"
done

echo "== desktop-file-validate"
for entry in "$unpacked"/usr/share/applications/*.desktop; do
    findings="$(desktop-file-validate "$entry" 2>&1)" || status=1
    echo "${entry#"$unpacked"}: ${findings:-OK}"
    if grep -Eq '(error|warning): ' <<<"$findings"; then
        status=1
    fi
done

echo "== appstreamcli validate"
for metainfo in "$unpacked"/usr/share/metainfo/*.xml; do
    appstreamcli validate --no-net "$metainfo" || status=1
done

echo "== man --warnings"
for page in "$unpacked"/usr/share/man/man*/*.gz; do
    warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 \
        >/dev/null)"
    echo "${page#"$unpacked"}: ${warnings:-OK}"
    if [ -n "$warnings" ]; then
        status=1
    fi
done
exit "$status"
