#!/usr/bin/python3
"""A local SMTP server for the mail tests: binds 127.0.0.1 on a free port, prints the port,
stores each message as <n>.eml and its envelope as <n>.json in the given folder.
Modes: "open" (no AUTH offered), "login" (AUTH LOGIN and PLAIN offered, LOGIN required),
"plain" (only AUTH PLAIN offered, not required), "tls" (STARTTLS offered and required, with the
certificate and key given after the folder; AUTH LOGIN only after it), "plain-required" (only
AUTH PLAIN offered, a login required: MAIL before it gets 530), "echo" (AUTH LOGIN offered and every
login refused with a reply that echoes the password received, in the form given after the folder:
"plain", "base64", "cut", the password in plain from the 294th character of the reply on, or
"end", the password in plain at the end of the reply, nothing after it, "start", its first eight
characters and "...", or "then" and a character, the password in plain with that character after it).
In every mode the recipient "brak@..." is refused with 550 and the sender "obcy@..." with 553."""
import asyncio
import base64
import json
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult

USER, PASSWORD = b"nadawca", b"Tajne-has\xc5\x82o"


class Handler:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if address.startswith("obcy@"):
            return "553 5.7.1 Sender address rejected: not owned by user"
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("brak@"):
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        envelope.rcpt_options.extend(rcpt_options)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, str(self.count))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".json", "w") as f:
            json.dump({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
                       "auth": bool(session.authenticated),
                       "mechanism": getattr(server, "last_mechanism", None)}, f)
        return "250 OK"


def main():
    mode, folder = sys.argv[1], sys.argv[2]
    handler = Handler(folder)

    def authenticator(server, session, envelope, mechanism, auth_data):
        server.last_mechanism = mechanism
        ok = auth_data.login == USER and auth_data.password == PASSWORD
        return AuthResult(success=ok, handled=False)  # handled=True would leave the reply unsent

    def echoing(server, session, envelope, mechanism, auth_data):
        password = auth_data.password
        if sys.argv[3] == "base64":
            echoed = base64.b64encode(password).decode("ascii")
        elif sys.argv[3] == "cut":
            echoed = "x" * 270 + password.decode("ascii")
        elif sys.argv[3] == "start":
            echoed = password.decode("ascii")[:8] + "..."
        else:
            echoed = password.decode("ascii")
        tail = "" if sys.argv[3] == "end" else " end"
        if sys.argv[3].startswith("then"):
            tail = sys.argv[3][4:] + tail
        return AuthResult(success=False, handled=False, message="535 5.7.8 Bad password " + echoed + tail)

    def factory():
        if mode == "echo":
            return SMTP(handler, hostname="sink.test", authenticator=echoing,
                        auth_required=True, auth_require_tls=False)
        if mode == "plain-required":
            return SMTP(handler, hostname="sink.test", authenticator=authenticator, auth_required=True,
                        auth_require_tls=False, auth_exclude_mechanism=["LOGIN"])
        if mode == "open":
            return SMTP(handler, hostname="sink.test")
        if mode == "login":
            return SMTP(handler, hostname="sink.test", authenticator=authenticator,
                        auth_required=True, auth_require_tls=False)
        if mode == "tls":
            context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            context.load_cert_chain(sys.argv[3], sys.argv[4])
            return SMTP(handler, hostname="sink.test", authenticator=authenticator, tls_context=context,
                        require_starttls=True, auth_required=True)
        return SMTP(handler, hostname="sink.test", authenticator=authenticator,
                    auth_require_tls=False, auth_exclude_mechanism=["LOGIN"])

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0))
    print(server.sockets[0].getsockname()[1], flush=True)
    loop.run_forever()


if __name__ == "__main__":
    main()
