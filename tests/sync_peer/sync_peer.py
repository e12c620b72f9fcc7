#!/usr/bin/env python3
"""sync_peer.py [--port N]: a synchronisation service for the tests.

Listens on 127.0.0.1 (port N, or a free one when N is 0 or not given) and
speaks the service's side of the link: 53-byte records packed with
struct '<BBBddBBBqqq7x' (marker, kind, receiver, VFO A, VFO B, modulation,
transmit, RIT on, RIT offset, filter low, filter high, 7 reserved bytes).

It prints what happens, one line each, flushed at once:
  listening PORT
  connected N            a client's connection, N counting from 1
  record N {json}        a record received on connection N: its fields and
                         its bytes as "hex"
  bytes N HEX            received bytes that are no whole record (yet)
  closed N               connection N ended
  packed HEX             the answer to "pack"
  sent N COUNT           COUNT bytes went out on connection N
  done                   the answer to "sync": every earlier command is done

and takes its script on standard input, one JSON command a line, acting on
the latest connection:
  {"do": "send", "records": [{fields}, ...], "split": [60, 46], "gap_ms": 50}
      the records packed one after the other (missing fields: a state of
      receiver 0 with the marker 0xE2, VFOs 1800000 Hz, filter -5000..5000;
      "raw": HEX in place of "records" sends bytes as they are), written in
      pieces of the sizes in "split" (the rest in one more), "gap_ms" apart
  {"do": "pack", "record": {fields}}
  {"do": "close"}        closes the latest connection
  {"do": "stop"}         closes every connection and stops listening
  {"do": "sync"}
NaN and Infinity are allowed as numbers. The peer ends with its input.
"""
import argparse
import json
import socket
import struct
import sys
import threading
import time

FORMAT = "<BBBddBBBqqq7x"
SIZE = struct.calcsize(FORMAT)
FIELDS = ["marker", "kind", "receiver", "vfoA", "vfoB", "modulation", "transmit",
          "ritOn", "ritOffset", "filterLow", "filterHigh"]
DEFAULTS = {"marker": 0xE2, "kind": 0, "receiver": 0, "vfoA": 1800000.0, "vfoB": 1800000.0,
            "modulation": 0, "transmit": 0, "ritOn": 0, "ritOffset": 0,
            "filterLow": -5000, "filterHigh": 5000}
assert SIZE == 53

out_lock = threading.Lock()


def say(line):
    with out_lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def pack(fields):
    values = dict(DEFAULTS)
    values.update(fields)
    return struct.pack(FORMAT, *(values[name] for name in FIELDS))


def unpack(data):
    fields = dict(zip(FIELDS, struct.unpack(FORMAT, data)))
    fields["hex"] = data.hex()
    return fields


class Peer:
    def __init__(self, port):
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind(("127.0.0.1", port))
        self.server.listen(4)
        self.lock = threading.Lock()
        self.connections = {}
        self.latest = 0
        say("listening %d" % self.server.getsockname()[1])
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        count = 0
        while True:
            try:
                conn, _ = self.server.accept()
            except OSError:
                return
            count += 1
            with self.lock:
                self.connections[count] = conn
                self.latest = count
            say("connected %d" % count)
            threading.Thread(target=self.read, args=(count, conn), daemon=True).start()

    def read(self, n, conn):
        # The peer's own reassembly: whole records, however the reads split.
        pending = b""
        while True:
            try:
                data = conn.recv(4096)
            except OSError:
                data = b""
            if not data:
                break
            pending += data
            while len(pending) >= SIZE:
                say("record %d %s" % (n, json.dumps(unpack(pending[:SIZE]))))
                pending = pending[SIZE:]
            if pending:
                say("bytes %d %s" % (n, pending.hex()))
        with self.lock:
            self.connections.pop(n, None)
        say("closed %d" % n)

    def conn(self):
        with self.lock:
            return self.latest, self.connections.get(self.latest)

    def send(self, command):
        if "raw" in command:
            data = bytes.fromhex(command["raw"])
        else:
            data = b"".join(pack(r) for r in command.get("records", [{}]))
        pieces, at = [], 0
        for size in command.get("split", []):
            pieces.append(data[at:at + size])
            at += size
        if at < len(data):
            pieces.append(data[at:])
        n, conn = self.conn()
        if conn is None:
            say("error no connection")
            return
        for i, piece in enumerate(pieces):
            if i > 0:
                time.sleep(command.get("gap_ms", 0) / 1000.0)
            conn.sendall(piece)
        say("sent %d %d" % (n, len(data)))

    def close(self):
        n, conn = self.conn()
        if conn is not None:
            conn.shutdown(socket.SHUT_RDWR)
            conn.close()

    def stop(self):
        self.server.close()
        with self.lock:
            conns = list(self.connections.values())
        for conn in conns:
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            conn.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    peer = Peer(parser.parse_args().port)
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        command = json.loads(line)
        what = command.get("do")
        if what == "send":
            peer.send(command)
        elif what == "pack":
            say("packed " + pack(command.get("record", {})).hex())
        elif what == "close":
            peer.close()
        elif what == "stop":
            peer.stop()
        elif what == "sync":
            say("done")
        else:
            say("error unknown command " + str(what))
    peer.stop()


if __name__ == "__main__":
    main()
