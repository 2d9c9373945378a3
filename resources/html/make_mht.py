#!/usr/bin/env python3
"""Packs a document folder (index.html, its stylesheets and pictures) into one MHTML archive.

Usage: make_mht.py SOURCE_DIR OUTPUT_FILE [SHARED_FILE...]

index.html becomes the root part; every other file follows as a related part, and so does each
shared file (the documents' common stylesheet), as if it stood in the folder. Each part is
located under http://velmora.local/<folder name>/: the embedded browser refuses file: locations
inside an archive as local resources, but resolves relative links against http-style ones.
Standard library only, and no date or random boundary, so equal sources give equal archives.
"""

import mimetypes
import sys
from email import encoders, policy
from email.charset import QP, Charset
from email.header import Header
from email.mime.base import MIMEBase
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from html.parser import HTMLParser
from pathlib import Path

BASE_ADDRESS = "http://velmora.local/"
ROOT_FILE = "index.html"


class TitleParser(HTMLParser):
    def __init__(self):
        super().__init__()
        self.title = ""
        self._inside = False

    def handle_starttag(self, tag, attrs):
        self._inside = tag == "title"

    def handle_endtag(self, tag):
        self._inside = False

    def handle_data(self, data):
        if self._inside:
            self.title += data


def document_title(html_text):
    parser = TitleParser()
    parser.feed(html_text)
    return parser.title.strip()


def content_type(path):
    guessed, _ = mimetypes.guess_type(path.name)
    if guessed is None:
        raise ValueError(f"unknown content type: {path}")
    return guessed


def make_part(path, address):
    maintype, subtype = content_type(path).split("/")
    if maintype == "text":
        # Quoted-printable keeps the markup readable in the archive.
        charset = Charset("utf-8")
        charset.body_encoding = QP
        part = MIMEText(path.read_text(encoding="utf-8"), subtype, charset)
    else:
        part = MIMEBase(maintype, subtype)
        part.set_payload(path.read_bytes())
        encoders.encode_base64(part)
    part["Content-Location"] = address
    return part


def source_files(folder, shared):
    """(name in the archive, path) of the root document first, then of the other files in a
    stable order."""
    root = folder / ROOT_FILE
    if not root.is_file():
        raise FileNotFoundError(f"{root} is missing")
    named = {p.relative_to(folder).as_posix(): p for p in folder.rglob("*") if p.is_file()}
    del named[ROOT_FILE]
    for path in shared:
        if path.name in named:
            raise ValueError(f"{path.name} stands in {folder} too")
        named[path.name] = path
    return [(ROOT_FILE, root)] + sorted(named.items())


def build_archive(folder, shared):
    base = f"{BASE_ADDRESS}{folder.name}/"
    files = source_files(folder, shared)
    boundary = f"----=_VelmoraArchive_{folder.name}"
    archive = MIMEMultipart("related", boundary=boundary, type="text/html")
    archive["Subject"] = Header(document_title(files[0][1].read_text(encoding="utf-8")), "utf-8")
    archive["Snapshot-Content-Location"] = base + ROOT_FILE
    for name, path in files:
        archive.attach(make_part(path, base + name))
    return archive.as_bytes(policy=policy.compat32.clone(linesep="\r\n"))


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    folder, output = Path(argv[1]), Path(argv[2])
    data = build_archive(folder, [Path(p) for p in argv[3:]])
    output.parent.mkdir(parents=True, exist_ok=True)
    output.write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
