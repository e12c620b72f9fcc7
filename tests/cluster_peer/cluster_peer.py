#!/usr/bin/env python3
"""A scripted DX-cluster server for the client's tests, on 127.0.0.1 only.

    cluster_peer.py [--port N] [--script FILE] [--log FILE] [--max-seconds S]

It listens on 127.0.0.1 (port 0: one the system picks) and prints
"LISTENING <port>" once it does. Each accepted session runs one entry of the
script (a JSON list of sessions, each a list of steps; the last entry serves
every later session too):

    {"send": "text", "split": "whole" | "bytes" | [n, ...]}
        writes the text (Latin-1) in one piece, one byte at a time, or in
        pieces of the given sizes (repeated), each piece its own segment
    {"expect": "text"}   waits until the session has received the text
    {"sleep": seconds}
    {"close": true}      closes the session

After its script a session stays open until the client closes it or a
command closes it. Commands come as JSON lines on standard input and act on
the newest open session (or "session": N):

    {"send": ..., "split": ...}    as in a script
    {"close": true}
    {"quit": true}

Every event goes to standard output (and to the log file), one line each,
times from one monotonic clock in seconds:

    ACCEPT <session> <time>
    RECV <session> <time> <hex bytes>
    SENT <session> <time>          a command's text is written
    CLOSE <session> <time> peer|client

The peer stops at "quit", at the end of its standard input, or after
--max-seconds (600 by default), whichever comes first.
"""

import argparse
import asyncio
import json
import socket
import sys
import time


class Peer:
    def __init__(self, script, log):
        self.script = script
        self.log = log
        self.count = 0
        self.open = {}  # session number -> writer
        self.writing = {}  # session number -> lock: one text at a time

    def event(self, *words):
        line = " ".join(str(w) for w in words)
        print(line, flush=True)
        if self.log:
            self.log.write(line + "\n")
            self.log.flush()

    @staticmethod
    def now():
        return "%.6f" % time.monotonic()

    async def send(self, session, text, split):
        writer = self.open.get(session)
        if writer is None:
            return
        async with self.writing[session]:
            await self.write(writer, text, split)

    async def write(self, writer, text, split):
        data = text.encode("latin-1")
        if split == "bytes":
            sizes = [1]
        elif isinstance(split, list) and split and all(isinstance(n, int) and n > 0 for n in split):
            sizes = split
        else:
            sizes = [max(1, len(data))]
        pieces, at, i = [], 0, 0
        while at < len(data):
            n = sizes[i % len(sizes)]
            pieces.append(data[at:at + n])
            at += n
            i += 1
        for piece in pieces:
            writer.write(piece)
            await writer.drain()
            if len(pieces) > 1:
                # Long enough for the client to read each piece alone.
                await asyncio.sleep(0.02)

    def close(self, session):
        writer = self.open.pop(session, None)
        if writer is None:
            return
        self.event("CLOSE", session, self.now(), "peer")
        writer.close()

    async def serve(self, reader, writer):
        session = self.count
        self.count += 1
        writer.get_extra_info("socket").setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.open[session] = writer
        self.writing[session] = asyncio.Lock()
        self.event("ACCEPT", session, self.now())
        received = bytearray()
        arrived = asyncio.Event()

        async def read():
            while True:
                try:
                    data = await reader.read(4096)
                except ConnectionError:
                    data = b""
                if not data:
                    break
                received.extend(data)
                self.event("RECV", session, self.now(), data.hex())
                arrived.set()
            if session in self.open:
                self.open.pop(session)
                self.event("CLOSE", session, self.now(), "client")
                writer.close()
            arrived.set()

        reading = asyncio.ensure_future(read())
        steps = self.script[min(session, len(self.script) - 1)] if self.script else []
        for step in steps:
            if session not in self.open:
                break
            if "send" in step:
                await self.send(session, step["send"], step.get("split"))
            elif "expect" in step:
                wanted = step["expect"].encode("latin-1")
                while wanted not in received and session in self.open:
                    arrived.clear()
                    await arrived.wait()
            elif "sleep" in step:
                await asyncio.sleep(float(step["sleep"]))
            elif step.get("close"):
                self.close(session)
        await reading

    async def commands(self, done):
        loop = asyncio.get_running_loop()
        reader = asyncio.StreamReader()
        await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
        while True:
            line = await reader.readline()
            if not line:
                break
            try:
                command = json.loads(line)
            except ValueError:
                print("BAD " + line.decode("latin-1").strip(), flush=True)
                continue
            if command.get("quit"):
                break
            session = command.get("session", max(self.open) if self.open else None)
            if session not in self.open:
                print("NOSESSION", flush=True)
                continue
            if "send" in command:
                await self.send(session, command["send"], command.get("split"))
                self.event("SENT", session, self.now())
            if command.get("close"):
                self.close(session)
        done.set()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--script")
    parser.add_argument("--log")
    parser.add_argument("--max-seconds", type=float, default=600)
    args = parser.parse_args()
    script = []
    if args.script:
        with open(args.script, encoding="utf-8") as f:
            script = json.load(f)
    log = open(args.log, "a", encoding="utf-8") if args.log else None
    peer = Peer(script, log)
    server = await asyncio.start_server(peer.serve, "127.0.0.1", args.port, reuse_address=True)
    print("LISTENING %d" % server.sockets[0].getsockname()[1], flush=True)
    done = asyncio.Event()
    commands = asyncio.ensure_future(peer.commands(done))
    try:
        await asyncio.wait_for(done.wait(), args.max_seconds)
    except asyncio.TimeoutError:
        pass
    commands.cancel()
    server.close()
    for session in list(peer.open):
        peer.close(session)
    await server.wait_closed()


if __name__ == "__main__":
    asyncio.run(main())
