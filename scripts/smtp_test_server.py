#!/usr/bin/python3
"""A real SMTP peer on 127.0.0.1 for the delivery tests (Debian's python3-aiosmtpd).

serve  -- listens on a free port, prints the port on the first line of stdout and serves until
          stdin closes. Every accepted message is stored as <n>.eml (raw bytes) beside <n>.json
          (envelope sender, recipients, login name). Failure modes make whole attempts fail.
summarize FILE.eml -- prints the message as JSON, parsed by Python's email package, so the tests
          check what a real mail reader sees.
"""

import argparse
import asyncio
import base64
import email
import email.policy
import email.utils
import json
import pathlib
import socket
import sys

MODES = ("accept", "reject-rcpt", "reject-auth", "drop-data", "never-greet", "refuse")


class FailureBudget:
    """Counts the attempts that still have to fail; None means every attempt fails."""

    def __init__(self, count):
        self.remaining = count

    def take(self):
        if self.remaining is None:
            return True
        if self.remaining > 0:
            self.remaining -= 1
            return True
        return False


class StoringHandler:
    def __init__(self, directory, mode, budget):
        self.directory = pathlib.Path(directory)
        self.mode = mode
        self.budget = budget
        self.stored = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.mode == "reject-rcpt" and self.budget.take():
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.mode == "drop-data" and self.budget.take():
            # The whole message arrived but is never acknowledged.
            server.transport.close()
            return "421 Closing"
        self.stored += 1
        stem = self.directory / str(self.stored)
        stem.with_suffix(".eml").write_bytes(envelope.original_content)
        login = session.auth_data.decode() if session.authenticated else None
        envelope_facts = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": login,
        }
        stem.with_suffix(".json").write_text(json.dumps(envelope_facts))
        return "250 Message accepted"


def make_authenticator(user, password, mode, budget):
    from aiosmtpd.smtp import AuthResult

    def authenticate(server, session, envelope, mechanism, auth_data):
        if mode == "reject-auth" and budget.take():
            return AuthResult(success=False, handled=False)
        valid = auth_data.login == user.encode() and auth_data.password == password.encode()
        return AuthResult(success=valid, handled=False, auth_data=auth_data.login)

    return authenticate


async def serve_smtp(args, listener):
    from aiosmtpd.smtp import SMTP

    budget = FailureBudget(args.fail_count)
    handler = StoringHandler(args.directory, args.mode, budget)
    smtp_options = {"hostname": "smtp.test", "decode_data": False}
    if args.auth:
        smtp_options.update(
            authenticator=make_authenticator(args.user, args.password, args.mode, budget),
            auth_require_tls=False,
            auth_exclude_mechanism=["PLAIN"],
        )
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(handler, **smtp_options), sock=listener)
    await wait_for_stdin_close(loop)
    server.close()


async def serve_silence(listener):
    """Accepts connections and never says a word."""
    loop = asyncio.get_running_loop()
    held = []

    async def hold(reader, writer):
        held.append(writer)

    server = await asyncio.start_server(hold, sock=listener)
    await wait_for_stdin_close(loop)
    server.close()


async def wait_for_stdin_close(loop):
    await loop.run_in_executor(None, sys.stdin.read)


def bound_socket():
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind(("127.0.0.1", 0))
    return sock


def serve(args):
    sock = bound_socket()
    # Bound but never listening, the port refuses every connection while this process lives.
    if args.mode != "refuse":
        sock.listen()
    # Connections made from now on wait in the backlog until the server runs.
    print(sock.getsockname()[1], flush=True)
    if args.mode == "refuse":
        sys.stdin.read()
    elif args.mode == "never-greet":
        asyncio.run(serve_silence(sock))
    else:
        asyncio.run(serve_smtp(args, sock))


def address_list(message, name):
    return [
        {"name": address.display_name, "address": address.addr_spec}
        for header in message.get_all(name, [])
        for address in header.addresses
    ]


def describe_part(part):
    payload = part.get_payload(decode=True) or b""
    return {
        "content_type": part.get_content_type(),
        "charset": part.get_param("charset"),
        "disposition": part.get_content_disposition(),
        "filename": part.get_filename(),
        "transfer_encoding": part.get("Content-Transfer-Encoding"),
        "payload_base64": base64.b64encode(payload).decode(),
    }


def date_is_valid(value):
    try:
        return email.utils.parsedate_to_datetime(value).tzinfo is not None
    except (TypeError, ValueError):
        return False


def summarize(path):
    raw = pathlib.Path(path).read_bytes()
    message = email.message_from_bytes(raw, policy=email.policy.default)
    header_counts = {name: len(message.get_all(name, [])) for name in message.keys()}
    summary = {
        "header_counts": header_counts,
        "subject": str(message["Subject"]),
        "raw_subject": email.message_from_bytes(raw, policy=email.policy.compat32)["Subject"],
        "from": address_list(message, "From"),
        "reply_to": address_list(message, "Reply-To"),
        "to": address_list(message, "To"),
        "date_valid": date_is_valid(message.get("Date")),
        "message_id": str(message.get("Message-ID", "")),
        "mime_version": str(message.get("MIME-Version", "")),
        "content_type": message.get_content_type(),
        "parts": [describe_part(part) for part in message.iter_parts()],
        "defects": [type(defect).__name__ for defect in message.defects],
    }
    json.dump(summary, sys.stdout)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    commands = parser.add_subparsers(dest="command", required=True)
    serve_parser = commands.add_parser("serve")
    serve_parser.add_argument("--mode", choices=MODES, default="accept")
    serve_parser.add_argument(
        "--fail-count", type=int, default=None, help="attempts that fail before the server accepts"
    )
    serve_parser.add_argument("--directory", default=".")
    serve_parser.add_argument("--auth", action="store_true", help="offer AUTH LOGIN")
    serve_parser.add_argument("--user", default="")
    serve_parser.add_argument("--password", default="")
    summarize_parser = commands.add_parser("summarize")
    summarize_parser.add_argument("file")
    args = parser.parse_args()
    if args.command == "serve":
        serve(args)
    else:
        summarize(args.file)


if __name__ == "__main__":
    main()
