#!/usr/bin/python3
"""Checks that the sources' dependencies point one way.

Each folder of the reader is a step of its data flow and uses only the steps below it; the
players' core never uses the reader. A source that includes a header from a step above its own
is named with that header, and the check fails.

Usage: check_layers.py SOURCE_DIR
"""

import pathlib
import re
import sys

# The steps from the bottom up: a folder may include headers of its own step and those before it.
# A deeper folder belongs to the step of its nearest listed parent.
LAYERS = (
    "sysinfo",
    "application",
    "reader/text",
    "reader/sources",
    "reader/applications",
    "reader/checks",
    "reader/reading",
    "reader/output",
    "reader",
    "desk",
)

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(relative):
    """The index of the step a path belongs to, or None outside the checked folders."""
    best = None
    for index, folder in enumerate(LAYERS):
        if relative == folder or relative.startswith(folder + "/"):
            if best is None or len(folder) > len(LAYERS[best]):
                best = index
    return best


def sources(root):
    """The checked folders' sources."""
    tops = sorted({folder.split("/")[0] for folder in LAYERS})
    return [p for top in tops for p in sorted((root / top).rglob("*")) if p.suffix in (".h", ".cpp")]


def violations(root):
    found = []
    for path in sources(root):
        relative = path.relative_to(root).as_posix()
        own = layer_of(relative)
        for header in INCLUDE.findall(path.read_text(encoding="utf-8")):
            used = layer_of(header)
            if used is not None and used > own:
                found.append(f"{relative}: includes {header}, a step above {LAYERS[own]}")
    return found


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    if not sources(root):
        print(f"no sources found under {root}")
        return 1
    found = violations(root)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
