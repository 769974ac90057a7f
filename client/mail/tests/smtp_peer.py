"""A recording SMTP peer on loopback for the mail tests.

smtp_peer.py DIR [--tls CERT KEY] [--auth]
Prints the port, then serves until its standard input closes. Each message goes to DIR as
N.eml (the DATA bytes as received, after the dot transparency is undone) and N.env (sender,
recipients, the AUTH mechanism the client logged in with (empty for none) and the client's
port, one a line). Recipients beginning with "refuse" get 550; a
sender beginning with "full" gets 552 after DATA. --auth takes LOGIN and PLAIN for alice /
s3cret; with --tls only after STARTTLS.
"""
import os
import socket
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("refuse"):
            return "550 no such user"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if envelope.mail_from.startswith("full"):
            return "552 Requested mail action aborted: exceeded storage allocation"
        self.count += 1
        base = os.path.join(self.folder, str(self.count))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".env", "w") as f:
            f.write(envelope.mail_from + "\n")
            f.write(" ".join(envelope.rcpt_tos) + "\n")
            f.write(getattr(session, "kv_mechanism", "") + "\n")
            f.write(str(session.peer[1]) + "\n")
        return "250 Message accepted"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == b"alice" and auth_data.password == b"s3cret"
    if ok:
        session.kv_mechanism = mechanism
    return AuthResult(success=ok, handled=False)


def main():
    folder = sys.argv[1]
    args = sys.argv[2:]
    kwargs = {}
    if "--tls" in args:
        i = args.index("--tls")
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(args[i + 1], args[i + 2])
        kwargs["tls_context"] = ctx
    if "--auth" in args:
        kwargs["authenticator"] = authenticator
        kwargs["auth_require_tls"] = "--tls" in args
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    controller = Controller(Recorder(folder), hostname="127.0.0.1", port=port, **kwargs)
    controller.start()
    print(port, flush=True)
    sys.stdin.read()
    controller.stop()


main()
