#!/usr/bin/python3
"""A scripted TCI client peer for the tests, on python3-websockets.

Reads commands from standard input, one a line, and prints what happens on
standard output, one event a line (flushed at once):

  open NAME PORT [noread] [from ADDR]
                            connect NAME to ws://127.0.0.1:PORT; with
                            "noread" the client never reads (its socket
                            fills up); from ADDR: from that loopback
                            address              -> "open NAME" or "error NAME ..."
  send NAME TEXT            one text message     (nothing printed)
  stamp NAME TEXT           the same, and when it was handed to the socket
                            (CLOCK_MONOTONIC)    -> "sent NAME NS"
  big NAME BYTES            one text message of BYTES letters
  flood NAME COUNT TEXT     COUNT text messages, as fast as they go
                                                 -> "flooded NAME"
  close NAME                close normally       -> "closed NAME CODE"
  quit                      close all and leave  -> "bye"

Events: "recv NAME MS TEXT" for every received text message (MS: ms since
the client opened), "closed NAME CODE" when the server closes the client.
The peer stops by itself after a bounded lifetime or at end of input, and
only ever connects to 127.0.0.1.
"""
import asyncio
import sys
import time

import websockets

LIFETIME_S = 600


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


class Client:
    def __init__(self, name):
        self.name = name
        self.ws = None
        self.start = time.monotonic()
        self.reader = None


async def reader(client):
    try:
        async for message in client.ws:
            if isinstance(message, str):
                ms = int((time.monotonic() - client.start) * 1000)
                say("recv %s %d %s" % (client.name, ms, message))
    except websockets.ConnectionClosed:
        pass
    say("closed %s %s" % (client.name, client.ws.close_code))


async def watch_close(client):
    # A client that does not read still learns when its connection ends.
    await client.ws.wait_closed()
    say("closed %s %s" % (client.name, client.ws.close_code))


async def handle(clients, words):
    cmd = words[0]
    if cmd == "open":
        name, port = words[1], int(words[2])
        noread = "noread" in words[3:]
        client = Client(name)
        try:
            kwargs = dict(max_size=None, ping_interval=None, open_timeout=30, close_timeout=5)
            if "from" in words[3:]:
                kwargs["local_addr"] = (words[words.index("from", 3) + 1], 0)
            if noread:
                kwargs.update(max_queue=1, read_limit=2 ** 12, write_limit=2 ** 12)
            client.ws = await websockets.connect("ws://127.0.0.1:%d" % port, **kwargs)
        except Exception as e:  # noqa: BLE001 - reported to the test
            say("error %s %s" % (name, e))
            return
        client.start = time.monotonic()
        clients[name] = client
        say("open %s" % name)
        client.reader = asyncio.ensure_future(watch_close(client) if noread else reader(client))
    elif cmd in ("send", "stamp", "big", "flood"):
        client = clients.get(words[1])
        if client is None:
            say("error %s unknown" % words[1])
            return
        try:
            if cmd == "send":
                await client.ws.send(" ".join(words[2:]))
            elif cmd == "stamp":
                await client.ws.send(" ".join(words[2:]))
                say("sent %s %d" % (client.name, time.monotonic_ns()))
            elif cmd == "big":
                await client.ws.send("a" * int(words[2]))
            else:
                count, text = int(words[2]), " ".join(words[3:])
                for _ in range(count):
                    await client.ws.send(text)
                say("flooded %s" % client.name)
        except websockets.ConnectionClosed:
            pass
    elif cmd == "close":
        client = clients.get(words[1])
        if client is not None:
            await client.ws.close()


async def main():
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    def feed():
        for line in sys.stdin:
            loop.call_soon_threadsafe(queue.put_nowait, line)
        loop.call_soon_threadsafe(queue.put_nowait, None)

    loop.run_in_executor(None, feed)
    clients = {}
    deadline = time.monotonic() + LIFETIME_S
    while True:
        try:
            line = await asyncio.wait_for(queue.get(), max(0.1, deadline - time.monotonic()))
        except asyncio.TimeoutError:
            break
        if line is None:
            break
        words = line.rstrip("\n").split(" ")
        if not words or not words[0]:
            continue
        if words[0] == "quit":
            break
        await handle(clients, words)
    for client in clients.values():
        try:
            await asyncio.wait_for(client.ws.close(), 5)
        except Exception:  # noqa: BLE001
            pass
    say("bye")


if __name__ == "__main__":
    asyncio.run(main())
    sys.stdout.flush()
    # The stdin reader thread may still wait; leave without it.
    import os
    os._exit(0)
