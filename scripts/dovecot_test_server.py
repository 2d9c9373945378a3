#!/usr/bin/python3
"""Starts a Dovecot IMAP server of its own for the reader's tests and benchmark.

Everything lives in DIR: a CA and a server certificate made with openssl (the certificate names
127.0.0.1 only; a second CA signs nothing), the configuration, a passwd-file user and its Maildir
filled from MBOX. The server listens on 127.0.0.1 and 127.0.0.2 on two free ports, IMAPS and IMAP
with STARTTLS, runs as the caller's user and never as the system's service; Dovecot's login
processes never run as root, so under root they and the mail processes run as nobody; no
process is put in a chroot, which only root may do. Its
rawlog (DIR/rawlog) records every command of every session. Each message of MBOX becomes a
Maildir file named and timed by its "From " line, as a delivery agent writes it: the first
UNREAD ones in new/, the others in cur/, every other one read (flag S).

Prints "IMAPS_PORT IMAP_PORT". Stop it with: kill $(cat DIR/run/master.pid)

Usage: dovecot_test_server.py DIR USER PASSWORD MBOX UNREAD
"""

import calendar
import grp
import os
import pathlib
import pwd
import socket
import subprocess
import sys
import time


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def make_certificates(folder):
    (folder / "server.ext").write_text("subjectAltName=IP:127.0.0.1\n")
    steps = [
        ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.crt",
         "-days", "2", "-subj", "/CN=Tarvelin test CA"],
        ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "other-ca.key", "-out",
         "other-ca.crt", "-days", "2", "-subj", "/CN=Another CA"],
        ["req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
         "-subj", "/CN=127.0.0.1"],
        ["x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
         "-CAcreateserial", "-out", "server.crt", "-days", "2", "-extfile", "server.ext"],
    ]
    for step in steps:
        subprocess.run(["openssl", *step], cwd=folder, check=True, capture_output=True)


def fill_maildir(mbox, maildir, unread):
    for sub in ("cur", "new", "tmp"):
        (maildir / sub).mkdir(parents=True, exist_ok=True)
    messages = []
    with open(mbox, "rb") as lines:
        for line in lines:
            if line.startswith(b"From "):
                stamp = " ".join(line.decode("ascii").split()[2:])
                when = calendar.timegm(time.strptime(stamp, "%a %b %d %H:%M:%S %Y"))
                messages.append([when, []])
            elif messages:
                messages[-1][1].append(line)
    for number, (when, body) in enumerate(messages):
        if number < unread:
            name = f"new/{when}.M{number}P1.test"
        else:
            name = f"cur/{when}.M{number}P1.test:2,{'S' if number % 2 else ''}"
        path = maildir / name
        text = b"".join(body)
        path.write_bytes(text[:-1] if text.endswith(b"\n\n") else text)
        os.utime(path, (when, when))


def give(path, uid, gid):
    for root, dirs, files in os.walk(path):
        os.chown(root, uid, gid)
        for name in files:
            os.chown(os.path.join(root, name), uid, gid)


def main():
    folder = pathlib.Path(sys.argv[1]).resolve()
    user, password, mbox, unread = sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
    me = pwd.getpwuid(os.geteuid())
    mail = pwd.getpwnam("nobody") if os.geteuid() == 0 else me
    mail_group = grp.getgrgid(mail.pw_gid).gr_name
    # The mail processes of a root run are nobody's, and must reach their folders.
    os.chmod(folder, 0o711)
    make_certificates(folder)
    for sub in ("run", "state", "rawlog", "home", "mail"):
        (folder / sub).mkdir(exist_ok=True)
    fill_maildir(mbox, folder / "mail" / user, unread)
    for sub in ("rawlog", "home", "mail"):
        give(folder / sub, mail.pw_uid, mail.pw_gid)
    (folder / "passwd").write_text(f"{user}:{{PLAIN}}{password}\n")
    imaps, imap = free_port(), free_port()
    (folder / "dovecot.conf").write_text(f"""base_dir = {folder}/run
state_dir = {folder}/state
log_path = {folder}/dovecot.log
protocols = imap
listen = 127.0.0.1, 127.0.0.2
ssl = yes
ssl_cert = <{folder}/server.crt
ssl_key = <{folder}/server.key
default_internal_user = {me.pw_name}
default_internal_group = {grp.getgrgid(os.getegid()).gr_name}
default_login_user = {mail.pw_name}
first_valid_uid = 0
auth_failure_delay = 0
mail_location = maildir:{folder}/mail/%u
passdb {{
  driver = passwd-file
  args = {folder}/passwd
}}
userdb {{
  driver = static
  args = uid={mail.pw_name} gid={mail_group} home={folder}/home/%u
}}
service anvil {{
  chroot =
}}
service imap-login {{
  chroot =
  inet_listener imap {{
    port = {imap}
  }}
  inet_listener imaps {{
    port = {imaps}
    ssl = yes
  }}
}}
protocol imap {{
  rawlog_dir = {folder}/rawlog
}}
""")
    subprocess.run(["dovecot", "-c", str(folder / "dovecot.conf")], check=True)
    deadline = time.monotonic() + 10
    while True:
        try:
            socket.create_connection(("127.0.0.1", imaps), timeout=1).close()
            break
        except OSError:
            if time.monotonic() > deadline:
                sys.exit(f"dovecot does not listen on {imaps}; see {folder}/dovecot.log")
            time.sleep(0.05)
    print(imaps, imap)


if __name__ == "__main__":
    main()
