#!/usr/bin/python3
"""A scripted IMAP server on 127.0.0.1 for the reader's tests: what Dovecot cannot be made to say.

serve -- makes a CA and a server certificate for 127.0.0.1 in DIRECTORY (ca.crt is the one to
         trust), listens on a free port for IMAPS, prints the port on the first line of stdout and
         serves until stdin closes. It holds one read-only folder, INBOX, with the messages of
         MBOX: UIDs 1, 2, ... in order, each dated by its "From " line, with CRLF line ends. Every
         command of every session goes to DIRECTORY/commands.log, one a line, without its tag.
         The scenario says what it does besides answering as a server should:
  plain         nothing else;
  refuse        a UID FETCH of bodies that asks for --uid N sends the bodies before N, then a
                tagged NO; one that does not ask for N is served;
  flags         another client's flag changes, as untagged FETCH answers, among the answers to
                every UID FETCH: before each body one with the UID of that very message and its
                flags, after it one with flags alone and one for a UID not asked for;
  slow          waits --pause seconds before each body;
  stall         waits --pause seconds once, after the body of --uid N;
  hold          after the body of --uid N, waits until DIRECTORY/release exists (a minute at most).

Usage: imap_test_server.py serve --directory DIR --mbox MBOX --user USER --password PASSWORD
           [--scenario NAME] [--uid N] [--pause SECONDS]
"""

import argparse
import calendar
import pathlib
import re
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time

SCENARIOS = ("plain", "refuse", "flags", "slow", "stall", "hold")
UID_VALIDITY = 1700000000


def make_certificates(folder):
    (folder / "server.ext").write_text("subjectAltName=IP:127.0.0.1\n")
    steps = [
        ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.crt",
         "-days", "2", "-subj", "/CN=Tarvelin scripted IMAP test CA"],
        ["req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
         "-subj", "/CN=127.0.0.1"],
        ["x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
         "-CAcreateserial", "-out", "server.crt", "-days", "2", "-extfile", "server.ext"],
    ]
    for step in steps:
        subprocess.run(["openssl", *step], cwd=folder, check=True, capture_output=True)


def read_mbox(path):
    """[(INTERNALDATE text, CRLF bytes)] of the messages of an mbox, in order."""
    messages = []
    with open(path, "rb") as lines:
        for line in lines:
            if line.startswith(b"From "):
                stamp = " ".join(line.decode("ascii").split()[2:])
                when = time.gmtime(calendar.timegm(time.strptime(stamp, "%a %b %d %H:%M:%S %Y")))
                messages.append([time.strftime("%d-%b-%Y %H:%M:%S +0000", when), []])
            elif messages:
                messages[-1][1].append(line)
    folder = []
    for date, body in messages:
        text = b"".join(body)
        if text.endswith(b"\n\n"):
            text = text[:-1]
        folder.append((date, text.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")))
    return folder


def uid_set(text, last):
    """The UIDs a sequence set names, "*" being `last`."""
    uids = set()
    for part in text.split(","):
        ends = [last if end == "*" else int(end) for end in part.split(":")]
        uids.update(range(min(ends), max(ends) + 1))
    return uids


class Session(socketserver.StreamRequestHandler):
    def setup(self):
        self.request = self.server.tls.wrap_socket(self.request, server_side=True)
        super().setup()

    def say(self, data):
        self.wfile.write(data if isinstance(data, bytes) else data.encode())
        self.wfile.flush()

    def log(self, command):
        with self.server.log_lock, open(self.server.directory / "commands.log", "a") as log:
            log.write(command + "\n")

    def read_command(self):
        """A command line, with its literals ({n}) read in; None at the end."""
        line = self.rfile.readline()
        while True:
            if not line:
                return None
            literal = re.search(rb"\{(\d+)\+?\}\r\n$", line)
            if not literal:
                return line.rstrip(b"\r\n").decode("utf-8", "replace")
            if not literal.group(0).startswith(b"{" + literal.group(1) + b"+"):
                self.say("+ go on\r\n")
            line = line[: literal.start()] + b'"' + self.rfile.read(int(literal.group(1))) + b'"'
            line += self.rfile.readline()

    def handle(self):
        self.say("* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN] scripted test server ready\r\n")
        self.selected = False
        while True:
            command = self.read_command()
            if command is None:
                return
            tag, _, rest = command.partition(" ")
            name, _, arguments = rest.partition(" ")
            name = name.upper()
            self.log(rest if name != "LOGIN" else "LOGIN")
            if name == "UID":
                name, _, arguments = arguments.partition(" ")
                name = "UID " + name.upper()
            if name == "LOGOUT":
                self.say(f"* BYE logging out\r\n{tag} OK LOGOUT completed\r\n")
                return
            answer = getattr(self, "do_" + name.replace(" ", "_"), None)
            if answer is None:
                self.say(f"{tag} BAD {name} is not known here\r\n")
            else:
                answer(tag, arguments)

    def do_CAPABILITY(self, tag, arguments):
        self.say(f"* CAPABILITY IMAP4rev1 AUTH=PLAIN\r\n{tag} OK CAPABILITY completed\r\n")

    def do_NOOP(self, tag, arguments):
        self.say(f"{tag} OK NOOP completed\r\n")

    def do_LOGIN(self, tag, arguments):
        words = re.findall(r'"((?:[^"\\]|\\.)*)"|(\S+)', arguments)
        given = [quoted.replace('\\"', '"').replace("\\\\", "\\") or atom for quoted, atom in words]
        if given == [self.server.user, self.server.password]:
            self.say(f"{tag} OK LOGIN completed\r\n")
        else:
            self.say(f"{tag} NO [AUTHENTICATIONFAILED] wrong user or password\r\n")

    def do_LIST(self, tag, arguments):
        self.say(f'* LIST (\\HasNoChildren) "/" INBOX\r\n{tag} OK LIST completed\r\n')

    def do_EXAMINE(self, tag, arguments):
        if arguments.strip('"').upper() != "INBOX":
            self.say(f"{tag} NO no such folder\r\n")
            return
        self.selected = True
        count = len(self.server.messages)
        self.say(f"* {count} EXISTS\r\n* 0 RECENT\r\n* FLAGS (\\Seen \\Flagged)\r\n"
                 f"* OK [UIDVALIDITY {UID_VALIDITY}] UIDs valid\r\n"
                 f"* OK [UIDNEXT {count + 1}] next UID\r\n{tag} OK [READ-ONLY] EXAMINE completed\r\n")

    do_SELECT = do_EXAMINE

    def do_UID_SEARCH(self, tag, arguments):
        uids = " ".join(str(uid) for uid in range(1, len(self.server.messages) + 1))
        self.say(f"* SEARCH {uids}\r\n{tag} OK SEARCH completed\r\n")

    def do_UID_FETCH(self, tag, arguments):
        found = re.fullmatch(r"(\S+) \((.*)\)", arguments)
        if not self.selected or not found:
            self.say(f"{tag} BAD UID FETCH takes a set and a list of items\r\n")
            return
        count = len(self.server.messages)
        uids = sorted(uid for uid in uid_set(found.group(1), count) if 1 <= uid <= count)
        items = found.group(2).upper().split()
        bodies = "BODY.PEEK[]" in items
        scenario, chosen = self.server.scenario, self.server.uid
        for uid in uids:
            date, body = self.server.messages[uid - 1]
            if bodies and scenario == "refuse" and uid == chosen:
                self.say(f"{tag} NO [UNAVAILABLE] message {uid} cannot be read now\r\n")
                return
            if scenario == "flags":
                self.say(f"* {uid} FETCH (UID {uid} FLAGS (\\Seen))\r\n")
            if bodies and scenario == "slow":
                time.sleep(self.server.pause)
            parts = [f"UID {uid}"]
            if "INTERNALDATE" in items:
                parts.append(f'INTERNALDATE "{date}"')
            if "RFC822.SIZE" in items:
                parts.append(f"RFC822.SIZE {len(body)}")
            answer = f"* {uid} FETCH ({' '.join(parts)}".encode()
            if bodies:
                answer += f" BODY[] {{{len(body)}}}\r\n".encode() + body
            self.say(answer + b")\r\n")
            if scenario == "flags":
                other = count + 1 - uid
                self.say(f"* {other} FETCH (FLAGS (\\Seen \\Flagged))\r\n"
                         f"* {count} FETCH (UID {count} FLAGS (\\Seen))\r\n")
            if bodies and uid == chosen and scenario == "stall":
                time.sleep(self.server.pause)
            if bodies and uid == chosen and scenario == "hold":
                release = self.server.directory / "release"
                deadline = time.monotonic() + 60
                while not release.exists() and time.monotonic() < deadline:
                    time.sleep(0.02)
        self.say(f"{tag} OK UID FETCH completed\r\n")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def serve(args):
    directory = pathlib.Path(args.directory).resolve()
    make_certificates(directory)
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(directory / "server.crt", directory / "server.key")
    server = Server(("127.0.0.1", 0), Session)
    server.tls = tls
    server.directory = directory
    server.log_lock = threading.Lock()
    server.messages = read_mbox(args.mbox)
    server.user, server.password = args.user, args.password
    server.scenario, server.uid, server.pause = args.scenario, args.uid, args.pause
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    serve_parser = commands.add_parser("serve")
    serve_parser.add_argument("--directory", required=True)
    serve_parser.add_argument("--mbox", required=True)
    serve_parser.add_argument("--user", required=True)
    serve_parser.add_argument("--password", required=True)
    serve_parser.add_argument("--scenario", choices=SCENARIOS, default="plain")
    serve_parser.add_argument("--uid", type=int, default=0)
    serve_parser.add_argument("--pause", type=float, default=0)
    args = parser.parse_args()
    serve(args)


if __name__ == "__main__":
    main()
