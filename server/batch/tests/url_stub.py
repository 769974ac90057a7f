"""Scripted web server of the link check tests on a loopback port.

Usage: url_stub.py LOG. Listens on a free loopback port, prints "ready PORT" once it
listens and stops when its standard input closes. Every request's head is appended to LOG
(its lines, then an empty line). The status line answered depends on the path: /wrong
"SPDY/3 200 OK", /colon "HTTP/1.1 503 Busy: come back later", anything else "HTTP/1.0 200 OK".
"""
import socket
import sys
import threading


def serve(listener, log):
    while True:
        try:
            conn, _ = listener.accept()
        except OSError:
            return
        with conn:
            data = b""
            while b"\r\n\r\n" not in data:
                piece = conn.recv(4096)
                if not piece:
                    break
                data += piece
            head = data.split(b"\r\n\r\n")[0].decode("latin-1")
            with open(log, "a") as out:
                out.write(head.replace("\r\n", "\n") + "\n\n")
            path = head.split(" ")[1] if " " in head else "/"
            if path == "/wrong":
                status = "SPDY/3 200 OK"
            elif path == "/colon":
                status = "HTTP/1.1 503 Busy: come back later"
            else:
                status = "HTTP/1.0 200 OK"
            conn.sendall((status + "\r\nContent-Length: 0\r\n\r\n").encode())


def main():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    threading.Thread(target=serve, args=(listener, sys.argv[1]), daemon=True).start()
    print("ready %d" % listener.getsockname()[1], flush=True)
    sys.stdin.read()
    listener.close()


if __name__ == "__main__":
    main()
