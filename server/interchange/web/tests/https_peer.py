#!/usr/bin/env python3
"""A web server on a loopback port for the HTTP client's tests: HTTPS with the certificate and
key given (plain HTTP without them). It prints its port on the first line of standard output,
writes each request line it reads into the log file, and answers:

  /chunked   200, the body "hello chunked world" in chunks (an extension, a trailer)
  /broken    200, chunked with a size line that is no number
  /length    200 with Content-Length
  other      404
"""
import socket
import ssl
import sys
import threading


def answer(conn, log):
    data = b""
    while b"\r\n\r\n" not in data:
        piece = conn.recv(4096)
        if not piece:
            return
        data += piece
        if data[:1] == b"\x16":  # a TLS hello to the plain server: logged and closed
            with open(log, "ab") as f:
                f.write(b"TLS hello\n")
            return
    line = data.split(b"\r\n", 1)[0]
    with open(log, "ab") as f:
        f.write(line + b"\n")
    path = line.split(b" ")[1] if line.count(b" ") >= 2 else b""
    if path == b"/chunked":
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                     b"Transfer-Encoding: chunked\r\n\r\n"
                     b"6\r\nhello \r\n8;part=two\r\nchunked \r\n5\r\nworld\r\n"
                     b"0\r\nX-Trailer: end\r\n\r\n")
    elif path == b"/broken":
        conn.sendall(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                     b"zz\r\nhello\r\n0\r\n\r\n")
    elif path == b"/length":
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nplain")
    else:
        conn.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")


def serve(conn, context, log):
    try:
        if context is not None:
            conn = context.wrap_socket(conn, server_side=True)
        answer(conn, log)
    except (ssl.SSLError, OSError):
        pass
    finally:
        try:
            conn.close()
        except OSError:
            pass


def main():
    log = sys.argv[1]
    context = None
    if len(sys.argv) > 3:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print(listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, context, log), daemon=True).start()


if __name__ == "__main__":
    main()
