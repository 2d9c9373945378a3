#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the wizard need, when any is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config ccache
    qt6-base-dev qt6-webengine-dev libgl1-mesa-dev libxcb1-dev libxcb-xtest0-dev libjpeg-dev
    qt6-translations-l10n
    # libcurl in its GnuTLS build: libetpan-dev (the reader's IMAP) depends on it, and Debian's two
    # libcurl development packages exclude each other
    libcurl4-gnutls-dev
    xvfb xauth openbox xdotool
    libgmime-3.0-dev
    # the reader's --imap: libetpan, OpenSSL for the certificate check; Dovecot for its tests,
    # isync (mbsync) and GNU time (peak memory) for its benchmark
    libetpan-dev libssl-dev dovecot-imapd isync time
    # the desk's passwords in the system's keychain, and a real keychain for its tests
    qtkeychain-qt6-dev gnome-keyring
    python3 python3-aiosmtpd python3-pil
    # Authenticode signing of the Windows packages, and the certificates of its test
    osslsigncode openssl
    # the accessibility tree as a screen reader reads it: a session bus, AT-SPI and pyatspi
    dbus-daemon at-spi2-core python3-pyatspi
    fonts-wine fonts-crosextra-carlito fonts-liberation2
    clang-format
    # the fuzzers: clang, libFuzzer and clang's sanitizer runtimes
    clang libclang-rt-14-dev
    # the Windows program: MinGW-w64 (its -posix compilers and runtime DLLs), Wine to run it and
    # its tests, NSIS for its installer; unzip and xclip for its walk under Wine
    g++-mingw-w64-x86-64 mingw-w64-x86-64-dev wine64 nsis unzip xclip
    # the Debian packages (dpkg-shlibdeps, file) and their checks
    dpkg-dev file lintian desktop-file-utils appstream man-db
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
