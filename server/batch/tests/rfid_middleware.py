"""Stand-in of the RFID middleware for the batch tests: a SOAP endpoint on a loopback port.

Usage: rfid_middleware.py PORT OUTDIR. Prints "ready" once it listens and stops when its
standard input closes. Each POST body is stored as OUTDIR/request-N.xml (with the SOAPAction
header in OUTDIR/action-N); the answer is the text of OUTDIR/reply, sent with status 200, or
with the status of a first line "STATUS nnn" when the file has one.
"""
import os
import sys
import threading
from http.server import BaseHTTPRequestHandler, HTTPServer


class Handler(BaseHTTPRequestHandler):
    count = 0

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        Handler.count += 1
        outdir = self.server.outdir
        with open(os.path.join(outdir, "request-%d.xml" % Handler.count), "wb") as out:
            out.write(body)
        with open(os.path.join(outdir, "action-%d" % Handler.count), "w") as out:
            out.write(self.headers.get("SOAPAction", ""))
        try:
            reply = open(os.path.join(outdir, "reply"), "rb").read()
        except OSError:
            reply = b""
        status = 200
        if reply.startswith(b"STATUS "):
            first, _, reply = reply.partition(b"\n")
            status = int(first.split()[1])
        self.send_response(status)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


def main():
    server = HTTPServer(("127.0.0.1", int(sys.argv[1])), Handler)
    server.outdir = sys.argv[2]
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("ready", flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
