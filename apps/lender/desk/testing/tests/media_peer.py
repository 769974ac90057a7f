#!/usr/bin/env python3
# The magnetic-media device for the desk's tests, on one end of a pty pair (pyserial).
#   media_peer.py answer <pty> <count> <answer>  reads count bytes, answers, prints them in hex
#   media_peer.py lock <pty>                     holds the port's exclusive lock until stdin ends
# Each mode prints "ready" once its port is open.
import sys

import serial


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "answer":
        count, answer = int(sys.argv[3]), sys.argv[4].encode()
        port = serial.Serial(path, 9600, bytesize=8, parity="N", stopbits=1, timeout=30)
        print("ready", flush=True)
        got = port.read(count)
        port.write(answer)
        port.flush()
        print(got.hex(), flush=True)
        sys.stdin.read()  # the test ends the peer
    elif mode == "lock":
        port = serial.Serial(path, 9600, exclusive=True)
        print("ready", flush=True)
        sys.stdin.read()
        port.close()
    else:
        sys.exit(2)


main()
