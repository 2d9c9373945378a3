#!/usr/bin/python3
"""Scales the program's icon into the sizes of the hicolor icon theme.

Usage: make_icons.py SOURCE.png OUTPUT_DIR NAME SIZE...
Writes OUTPUT_DIR/hicolor/<SIZE>x<SIZE>/apps/NAME.png for each SIZE. Run with Debian's
interpreter and python3-pil. PNGs carry no time stamp, so the same picture gives the same bytes.
"""

import sys
from pathlib import Path

from PIL import Image


def scaled(picture, size):
    # Lanczos on the premultiplied picture: edges stay clean against the transparent corners.
    return picture.resize((size, size), Image.Resampling.LANCZOS)


def main(source, output_dir, name, sizes):
    picture = Image.open(source).convert("RGBA")
    for size in sizes:
        folder = Path(output_dir) / "hicolor" / f"{size}x{size}" / "apps"
        folder.mkdir(parents=True, exist_ok=True)
        scaled(picture, size).save(folder / f"{name}.png", optimize=True)


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit("usage: make_icons.py SOURCE.png OUTPUT_DIR NAME SIZE...")
    main(sys.argv[1], sys.argv[2], sys.argv[3], [int(size) for size in sys.argv[4:]])
