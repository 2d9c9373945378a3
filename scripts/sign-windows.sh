#!/usr/bin/env bash
# Signs Windows programs and DLLs in place with Authenticode (osslsigncode, SHA-256) when the
# packaging is given the community's code-signing certificate: TARVELIN_SIGNING_CERTIFICATE names
# it as a PKCS#12 file, TARVELIN_SIGNING_PASSWORD_FILE a file that holds its password, and
# TARVELIN_SIGNING_TIMESTAMP_URL, if set, an RFC 3161 time-stamping server, so that signatures
# outlive the certificate. Without a certificate it signs nothing. The password reaches
# osslsigncode by its file alone, never on a command line or in the output.
#   sign-windows.sh DESCRIPTION URL FILE...
set -euo pipefail
if [ $# -lt 3 ]; then
    echo "usage: sign-windows.sh DESCRIPTION URL FILE..." >&2
    exit 2
fi
certificate="${TARVELIN_SIGNING_CERTIFICATE:-}"
if [ -z "$certificate" ]; then
    exit 0
fi
password="${TARVELIN_SIGNING_PASSWORD_FILE:-}"
if [ ! -r "$password" ]; then
    echo "sign-windows: TARVELIN_SIGNING_PASSWORD_FILE names no readable file" >&2
    exit 1
fi
description="$1" url="$2"
shift 2
timestamp=()
if [ -n "${TARVELIN_SIGNING_TIMESTAMP_URL:-}" ]; then
    timestamp=(-ts "$TARVELIN_SIGNING_TIMESTAMP_URL")
fi
for file in "$@"; do
    osslsigncode sign -pkcs12 "$certificate" -readpass "$password" -h sha256 \
        -n "$description" -i "$url" "${timestamp[@]}" -in "$file" -out "$file.signed" >/dev/null
    mv "$file.signed" "$file"
done
