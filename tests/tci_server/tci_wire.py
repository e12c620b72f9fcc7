#!/usr/bin/python3
"""Raw WebSocket clients that misbehave on the wire, for the tests of the TCI
server's bounds. Only ever connects to 127.0.0.1 (from SOURCE, a loopback
address: 127.0.0.2 reaches the server on lo as a second host).

  tci_wire.py PORT SOURCE MODE ARGS...

MODE:
  pings COUNT BYTES     one connection that sends COUNT pings of BYTES
                        payload and never reads   -> "sent N" (N: pings out)
  send COUNT REPEAT TEXT [BIG]
                        one connection that sends COUNT messages of TEXT
                        REPEAT times, then (BIG) one text message of BIG
                        letters, and then neither reads nor answers pings
                                                  -> "sent N" (N: messages)
  nonread COUNT TEXT    COUNT connections that each send TEXT once and
                        never read                -> "opened N"
  flood SECONDS TEXT    one connection that sends TEXT as one message, again
                        and again, as fast as it goes for SECONDS; it reads
                        and throws away what comes  -> "flooded N"
  silent COUNT KIND     COUNT connections (KIND "raw": TCP only; "upgraded":
                        the opening handshake done) that say nothing and are
                        made again as soon as the server closes one
                                                  -> "holding N"

Every connection it made while it does not read asks for a small receive
buffer, so the server's side fills soon. Commands on standard input:

  count    -> "closed K": connections the server has closed so far
  quit     closes all -> "bye"

It leaves by itself after a bounded lifetime or at the end of its input.
"""
import os
import resource
import select
import socket
import sys
import threading
import time

LIFETIME_S = 300

REQUEST = (b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
           b"Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
           b"Sec-WebSocket-Version: 13\r\n\r\n")


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def frame(opcode, payload):
    # FIN, masked with the key 0 (the payload goes as it is).
    n = len(payload)
    if n < 126:
        head = bytes([0x80 | opcode, 0x80 | n])
    elif n < 65536:
        head = bytes([0x80 | opcode, 0x80 | 126]) + n.to_bytes(2, "big")
    else:
        head = bytes([0x80 | opcode, 0x80 | 127]) + n.to_bytes(8, "big")
    return head + bytes(4) + payload


def connect(port, source, small_buffer):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if small_buffer:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    sock.bind((source, 0))
    sock.settimeout(10)
    sock.connect(("127.0.0.1", port))
    sock.settimeout(None)
    return sock


def upgrade(sock):
    sock.sendall(REQUEST)
    head = b""
    while b"\r\n\r\n" not in head:
        chunk = sock.recv(1)  # no further: what follows stays unread
        if not chunk:
            return False
        head += chunk
    return head.startswith(b"HTTP/1.1 101")


class Closed:
    def __init__(self):
        self.count = 0
        self.lock = threading.Lock()

    def add(self):
        with self.lock:
            self.count += 1


def ended(sock):
    try:
        data = sock.recv(65536, socket.MSG_DONTWAIT | socket.MSG_PEEK)
        return not data
    except BlockingIOError:
        return False
    except OSError:
        return True


def hold_silent(port, source, count, kind, closed, stop):
    socks = []
    while len(socks) < count and not stop.is_set():
        try:
            sock = connect(port, source, False)
            if kind == "upgraded" and not upgrade(sock):
                sock.close()
                closed.add()
                continue
            socks.append(sock)
        except OSError:
            closed.add()
    say("holding %d" % len(socks))
    while not stop.is_set():
        polled = select.poll()
        for sock in socks:
            polled.register(sock, select.POLLIN | select.POLLHUP | select.POLLERR)
        polled.poll(200)
        for i, sock in enumerate(socks):
            if not ended(sock):
                # What an upgraded one gets (the dump) is read and dropped.
                try:
                    sock.recv(65536, socket.MSG_DONTWAIT)
                except OSError:
                    pass
                continue
            sock.close()
            closed.add()
            try:
                again = connect(port, source, False)
                if kind == "upgraded" and not upgrade(again):
                    again.close()
                    closed.add()
                    again = connect(port, source, False)
                socks[i] = again
            except OSError:
                socks[i] = socket.socket()
    for sock in socks:
        sock.close()


def main():
    port, source, mode = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    args = sys.argv[4:]
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft != resource.RLIM_INFINITY and soft < 4096:
        try:
            resource.setrlimit(resource.RLIMIT_NOFILE, (min(4096, hard), hard))
        except (ValueError, OSError):
            pass
    closed = Closed()
    stop = threading.Event()
    keep = []
    worker = None
    if mode == "pings":
        count, size = int(args[0]), int(args[1])
        sock = connect(port, source, True)
        keep.append(sock)
        sent = 0
        if upgrade(sock):
            ping = frame(0x9, b"p" * size)
            batch = ping * 256
            sock.settimeout(30)
            try:
                while sent < count:
                    sock.sendall(batch)
                    sent += 256
            except OSError:
                pass
        say("sent %d" % sent)
    elif mode == "send":
        count, repeat, text = int(args[0]), int(args[1]), args[2].encode()
        big = int(args[3]) if len(args) > 3 else 0
        sock = connect(port, source, True)
        keep.append(sock)
        sent = 0
        if upgrade(sock):
            one = frame(0x1, text * repeat)
            sock.settimeout(30)
            try:
                for _ in range(count):
                    sock.sendall(one)
                    sent += 1
                if big:
                    sock.sendall(frame(0x1, b"a" * big))
                    sent += 1
            except OSError:
                pass
        say("sent %d" % sent)
    elif mode == "nonread":
        count, text = int(args[0]), " ".join(args[1:]).encode()
        for _ in range(count):
            try:
                sock = connect(port, source, True)
                if upgrade(sock):
                    sock.sendall(frame(0x1, text))
                    keep.append(sock)
                else:
                    sock.close()
            except OSError:
                pass
        say("opened %d" % len(keep))
    elif mode == "flood":
        seconds, text = float(args[0]), " ".join(args[1:]).encode()
        sock = connect(port, source, False)
        keep.append(sock)
        sent = 0
        if upgrade(sock):
            def drain():
                while not stop.is_set():
                    try:
                        if not sock.recv(1 << 20):
                            return
                    except OSError:
                        return
            reader = threading.Thread(target=drain, daemon=True)
            reader.start()
            one = frame(0x1, text)
            per = max(1, 65536 // len(one))
            batch = one * per
            sock.settimeout(30)
            end = time.monotonic() + seconds
            try:
                while time.monotonic() < end:
                    sock.sendall(batch)
                    sent += per
            except OSError:
                pass
        say("flooded %d" % sent)
    elif mode == "silent":
        count, kind = int(args[0]), args[1]
        worker = threading.Thread(target=hold_silent, args=(port, source, count, kind, closed, stop), daemon=True)
        worker.start()
    deadline = time.monotonic() + LIFETIME_S
    while time.monotonic() < deadline:
        readable, _, _ = select.select([sys.stdin], [], [], 1.0)
        if not readable:
            continue
        line = sys.stdin.readline()
        if not line or line.strip() == "quit":
            break
        if line.strip() == "count":
            say("closed %d" % closed.count)
    stop.set()
    if worker:
        worker.join(5)
    for sock in keep:
        sock.close()
    say("bye")


if __name__ == "__main__":
    main()
    sys.stdout.flush()
    os._exit(0)
