"""SMTP server of the mail tests on a loopback port (aiosmtpd).

Usage: smtp_peer.py PORT OUTDIR FLAGS. Prints "ready" once it listens and stops when its
standard input closes. Each mail that arrives is parsed with the email package and summed up
in OUTDIR/mail-N.json. FLAGS (comma-separated): ehlo502 refuses EHLO, nocram offers no
CRAM-MD5, from501 refuses the first MAIL FROM with 501, refuse refuses recipients that begin
with "refuse".
"""
import base64
import email
import email.policy
import hmac
import json
import os
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

USER, PASSWORD = b"mailer", b"s3cret!"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == USER and auth_data.password == PASSWORD
    return AuthResult(success=ok, auth_data=auth_data)


class Handler:
    def __init__(self, outdir, flags):
        self.outdir, self.flags, self.count, self.from_refused = outdir, flags, 0, False

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        if "ehlo502" in self.flags:
            return ["502 5.5.1 EHLO not implemented"]
        session.host_name = hostname
        return responses

    async def auth_CRAM__MD5(self, server, args):
        challenge = b"<4711.1767225600@smtp.test>"
        answer = await server.challenge_auth(challenge)
        if not isinstance(answer, bytes) or b" " not in answer:
            return AuthResult(success=False)
        user, digest = answer.split(b" ", 1)
        expected = hmac.new(PASSWORD, challenge, "md5").hexdigest().encode()
        ok = user == USER and hmac.compare_digest(digest, expected)
        return AuthResult(success=ok, auth_data=LoginPassword(user, b""))

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if "from501" in self.flags and not self.from_refused:
            self.from_refused = True
            return "501 5.5.4 Syntax error in parameters"
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if "refuse" in self.flags and address.startswith("refuse"):
            return "550 5.1.1 No such user"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        raw = envelope.original_content or envelope.content
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        parts = []
        for part in msg.iter_parts() if msg.is_multipart() else []:
            parts.append({
                "type": part.get_content_type(),
                "cte": part.get("Content-Transfer-Encoding", ""),
                "filename": part.get_filename() or "",
                "body": part.get_content().replace("\r\n", "\n"),
            })
        summary = {
            "from": envelope.mail_from,
            "rcpt": envelope.rcpt_tos,
            "options": envelope.mail_options,
            "login": session.auth_data.login.decode() if session.auth_data else "",
            "subject": str(msg["Subject"]),
            "to": str(msg["To"]),
            "type": msg.get_content_type(),
            "headers": list(msg.keys()),
            "parts": parts,
        }
        with open(os.path.join(self.outdir, "mail-%d.json" % self.count), "w") as out:
            json.dump(summary, out, sort_keys=True)
        return "250 Message accepted"


class PeerSMTP(SMTP):
    # The classic prompts of AUTH LOGIN.
    AuthLoginUsernameChallenge = "Username:"
    AuthLoginPasswordChallenge = "Password:"


class PeerController(Controller):
    def factory(self):
        exclude = ["CRAM-MD5"] if "nocram" in self.handler.flags else []
        return PeerSMTP(self.handler, authenticator=authenticator, auth_require_tls=False,
                    auth_exclude_mechanism=exclude, hostname="smtp.test")


def main():
    port, outdir, flags = int(sys.argv[1]), sys.argv[2], sys.argv[3].split(",")
    controller = PeerController(Handler(outdir, flags), hostname="127.0.0.1", port=port)
    controller.start()
    print("ready", flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
