#!/usr/bin/python3
"""The TCI client of bench-tci-latency, on python3-websockets.

  tci_latency_client.py PORT SETS

Connects to ws://127.0.0.1:PORT (trying again until the server answers),
waits for the end of the status dump and then, SETS times over, sets the VFO
of transceiver 0, channel 0, its mode and its receive filter, each to a value
other than the one it holds, and times each set from the moment it is handed
to the socket to the notification that reports the new value. The three kinds
take turns, so a change of the machine's load meets them alike; between two
sets the client waits a random 0 to 100 ms (fixed seed), so the sets do not
lock onto the coalescing cells' period. Prints one line per kind:

  KIND p50 MS p99 MS max MS lost N of SETS

A set whose notification has not come 2 s later counts as lost. Only ever
connects to 127.0.0.1 and stops by itself.
"""
import asyncio
import math
import random
import sys
import time

import websockets

LOST_S = 2.0
CONNECT_S = 120.0


def percentile(values, p):
    if not values:
        return float("nan")
    # Nearest rank: the smallest value that at least p of them do not exceed.
    ordered = sorted(values)
    return ordered[max(0, math.ceil(p * len(ordered)) - 1)]


async def connect(port):
    deadline = time.monotonic() + CONNECT_S
    while True:
        try:
            return await websockets.connect("ws://127.0.0.1:%d" % port, max_size=None,
                                            ping_interval=None, open_timeout=30)
        except (OSError, websockets.InvalidHandshake, asyncio.TimeoutError):
            if time.monotonic() > deadline:
                raise
            await asyncio.sleep(0.5)


async def main(port, sets):
    ws = await connect(port)
    async for message in ws:
        if isinstance(message, str) and message.endswith("ready;"):
            break
    lines = asyncio.Queue()

    async def reader():
        async for message in ws:
            if isinstance(message, str):
                now = time.monotonic()
                for item in message.split(";"):
                    if item:
                        lines.put_nowait((now, item + ";"))

    reading = asyncio.ensure_future(reader())
    # Upper-sideband modes and filters of positive edges only, so the filter
    # sets stay valid whatever mode the previous turn left; every filter set
    # asks for edges not used before, since a mode change brings back the
    # filter last set in that mode and an equal set would notify nothing.
    kinds = {
        "vfo": lambda i: "vfo:0,0,%d;" % (7100000 + 10 * (i + 1)),
        "modulation": lambda i: "modulation:0,%s;" % ("digu" if i % 2 == 0 else "usb"),
        "rx_filter_band": lambda i: "rx_filter_band:0,%d,%d;" % (100 + i, 2700 + i),
    }
    times = {kind: [] for kind in kinds}
    lost = {kind: 0 for kind in kinds}
    spacing = random.Random(20261215)
    for i in range(sets):
        for kind, text in kinds.items():
            want = text(i)
            # What the previous turn still brings (the filter that follows
            # a mode change comes 10 ms after it) belongs to that turn.
            await asyncio.sleep(0.05)
            while not lines.empty():
                lines.get_nowait()
            sent = time.monotonic()
            await ws.send(want)
            deadline = sent + LOST_S
            while True:
                try:
                    at, item = await asyncio.wait_for(lines.get(), max(0.0, deadline - time.monotonic()))
                except asyncio.TimeoutError:
                    lost[kind] += 1
                    sys.stderr.write("lost: %s\n" % want)
                    break
                if item == want:
                    times[kind].append((at - sent) * 1000.0)
                    break
            await asyncio.sleep(spacing.uniform(0.0, 0.1))
    reading.cancel()
    await ws.close()
    for kind in kinds:
        t = times[kind]
        print("%s p50 %.1f p99 %.1f max %.1f lost %d of %d"
              % (kind, percentile(t, 0.5), percentile(t, 0.99), max(t) if t else float("nan"), lost[kind], sets))
    sys.stdout.flush()


if __name__ == "__main__":
    asyncio.run(asyncio.wait_for(main(int(sys.argv[1]), int(sys.argv[2])), 1800))
