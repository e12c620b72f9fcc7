#!/usr/bin/python3
"""Many raw TCP connections to the TCI server at once, held open, for the
tests of the server's bounds. Only ever connects to 127.0.0.1.

  tci_flood.py PORT MODE COUNT

MODE:
  idle       connects and sends nothing
  half       connects and sends the first lines of an opening request
  oversize   finishes the opening handshake, announces a text message of
             2 MiB and sends 64 KiB of it, one connection after the other

It opens the COUNT connections (each a socket of its own; it raises its own
limit of open files as far as they need, within its hard limit), prints
"opened N" (N: how many connected; for oversize "opened N upgraded U") and
then keeps them. Commands on standard input, one a line:

  count      -> "open K": the connections the server has not ended yet
             (what the server sent is read and thrown away)
  quit       closes all                          -> "bye"

It leaves by itself after a bounded lifetime or at the end of its input.
"""
import os
import resource
import select
import socket
import sys
import time

LIFETIME_S = 300

REQUEST = (b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
           b"Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
           b"Sec-WebSocket-Version: 13\r\n\r\n")
HALF = b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def oversize_frame():
    # FIN + text, masked, 64-bit length 2 MiB, mask key 0, the first 64 KiB.
    length = 2 * 1024 * 1024
    return bytes([0x81, 0xff]) + length.to_bytes(8, "big") + bytes(4) + b"a" * 65536


def upgrade(sock):
    sock.sendall(REQUEST)
    head = b""
    while b"\r\n\r\n" not in head:
        chunk = sock.recv(4096)
        if not chunk:
            return False
        head += chunk
    return head.startswith(b"HTTP/1.1 101")


def main():
    port, mode, count = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = count + 64 if hard == resource.RLIM_INFINITY else min(hard, count + 64)
    if soft != resource.RLIM_INFINITY and soft < wanted:
        try:
            resource.setrlimit(resource.RLIMIT_NOFILE, (wanted, hard))
        except (ValueError, OSError):
            pass
    socks = []
    upgraded = 0
    for _ in range(count):
        try:
            sock = socket.create_connection(("127.0.0.1", port), timeout=5)
        except OSError:
            continue
        try:
            if mode == "half":
                sock.sendall(HALF)
            elif mode == "oversize" and upgrade(sock):
                upgraded += 1
                # The server may close the connection before all of it is out.
                sock.sendall(oversize_frame())
        except OSError:
            pass
        socks.append(sock)
    if mode == "oversize":
        say("opened %d upgraded %d" % (len(socks), upgraded))
    else:
        say("opened %d" % len(socks))
    deadline = time.monotonic() + LIFETIME_S
    gone = set()
    while time.monotonic() < deadline:
        readable, _, _ = select.select([sys.stdin], [], [], 1.0)
        if not readable:
            continue
        line = sys.stdin.readline()
        if not line or line.strip() == "quit":
            break
        if line.strip() == "count":
            # select() takes descriptors below 1024 only: poll each alone.
            for i, sock in enumerate(socks):
                if i not in gone and ended_poll(sock):
                    gone.add(i)
            say("open %d" % (len(socks) - len(gone)))
    for sock in socks:
        sock.close()
    say("bye")


def ended_poll(sock):
    poller = select.poll()
    poller.register(sock, select.POLLIN | select.POLLHUP | select.POLLERR)
    if not poller.poll(0):
        return False
    try:
        while True:
            data = sock.recv(65536, socket.MSG_DONTWAIT)
            if not data:
                return True
    except BlockingIOError:
        return False
    except OSError:
        return True


if __name__ == "__main__":
    main()
    sys.stdout.flush()
    os._exit(0)
