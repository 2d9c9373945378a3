#!/usr/bin/python3
"""Compiles the reader's sources for Windows, syntax only.

The wizard is built for Windows for real (scripts/build-windows.sh); the reader is not, since the
Windows SDK has no GMime. The headers of its libraries are the same on both systems, though:
each source is compiled with MinGW-w64 as the Linux build compiles it (its flags come from that
build's compile_commands.json), against those headers and Linux Qt's configuration, with the
Windows build's settings and warnings as errors. A source that stops compiling for Windows fails
this check.

Usage: check_windows_sources.py BUILD_DIR
"""

import concurrent.futures
import json
import os
import pathlib
import re
import shlex
import subprocess
import sys

COMPILER = "x86_64-w64-mingw32-g++-posix"
# The reader's own folder; the parts it shares with the wizard are built for Windows for real.
FOLDERS = ("reader",)
# The IMAP reading speaks through libetpan and OpenSSL and asks for the password on a POSIX
# terminal: neither library's headers are installed for MinGW here.
SKIPPED = ("/reader/sources/imap/session.cpp", "/reader/sources/imap/certificate.cpp",
           "/reader/sources/imap/login.cpp")
# The values CMake gives these on Windows: everything beside the program, no system settings.
WINDOWS_DEFINES = {
    "TARVELIN_MODULEDIR_FROM_BIN": '""',
    "TARVELIN_DATADIR_FROM_BIN": '""',
    "TARVELIN_SYSTEM_SETTINGS": '""',
}
# Linux's own header folders, which a Windows build never sees.
LINUX_ONLY = re.compile(r"^/usr/(include/(libmount|blkid)|lib/x86_64-linux-gnu/qt6/mkspecs)")
# Headers that Windows builds of the libraries bring and no package here has.
STAND_INS = pathlib.Path(__file__).resolve().parent / "windows-headers"


def windows_arguments(command):
    """The Linux build's arguments for one source, turned into a Windows syntax check."""
    words = shlex.split(command)[1:]
    arguments = [COMPILER, "-fsyntax-only", "-isystem", str(STAND_INS),
                 "-isystem", "/usr/lib/x86_64-linux-gnu/qt6/mkspecs/win32-g++"]
    skip_next = False
    for i, word in enumerate(words):
        if skip_next:
            skip_next = False
            continue
        if word in ("-o", "-c"):
            skip_next = word == "-o"
            continue
        if word in ("-fPIC", "-pthread", "-D_LARGEFILE64_SOURCE") or word.startswith("-g"):
            continue
        if word.startswith("-D") and word[2:].split("=")[0] in WINDOWS_DEFINES:
            name = word[2:].split("=")[0]
            word = f"-D{name}={WINDOWS_DEFINES[name]}"
        if word == "-isystem" and LINUX_ONLY.match(words[i + 1]):
            skip_next = True
            continue
        arguments.append(word)
    return arguments


def main():
    build = pathlib.Path(sys.argv[1]).resolve()
    root = pathlib.Path(__file__).resolve().parent.parent
    entries = json.loads((build / "compile_commands.json").read_text())
    sources = []
    for entry in entries:
        source = pathlib.Path(entry["file"])
        try:
            relative = source.relative_to(root).as_posix()
        except ValueError:
            continue
        if relative.split("/")[0] in FOLDERS and not any(s in "/" + relative for s in SKIPPED):
            sources.append((relative, entry["command"], entry["directory"]))
    if not sources:
        print("check_windows_sources: no sources in the compile database", file=sys.stderr)
        return 1
    failed = []

    def check(source):
        relative, command, directory = source
        return relative, subprocess.run(windows_arguments(command), cwd=directory,
                                        capture_output=True, text=True)

    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        for relative, result in pool.map(check, sorted(sources)):
            if result.returncode != 0:
                failed.append(relative)
                print(f"== {relative}\n{result.stderr}", file=sys.stderr)
    print(f"{len(sources) - len(failed)} of {len(sources)} sources compile for Windows")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
