#!/usr/bin/python3
"""A TCI program that streams receiver IQ, on python3-websockets.

Connects to ws://127.0.0.1:PORT (retrying while the server is not up yet),
waits for the end of the status dump ("ready;"), asks for IQ of receiver 0
at RATE and takes the binary frames that come. After SETTLE seconds from
the first frame it counts frames for WINDOW seconds of the monotonic clock,
checks every frame's size and header words, and writes the payload of the
third frame of the window to DUMP. Prints "WINDOW start" and "WINDOW end"
as the window opens and closes, then one line, and leaves:

  RESULT frames=N span=S rate=R total=T bad=B texts=X first_bad=...

It only ever connects to 127.0.0.1 and stops by itself after LIFETIME
seconds whatever happens (then "RESULT" carries what it had).
"""
import argparse
import asyncio
import struct
import sys
import time

import websockets

HEADER = struct.Struct("<16I")


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def check(frame, rate):
    """None for a frame as the stream must send it, else what is wrong."""
    if len(frame) < HEADER.size:
        return "short frame of %d bytes" % len(frame)
    w = HEADER.unpack_from(frame)
    want = {0: 0, 1: rate, 2: 3, 3: 0, 4: 0, 5: 4096, 6: 0}
    for index, value in want.items():
        if w[index] != value:
            return "word %d is %d, not %d" % (index, w[index], value)
    if any(w[7:]):
        return "reserved words %s" % (w[7:],)
    if len(frame) != HEADER.size + 4 * w[5]:
        return "%d bytes for length %d" % (len(frame), w[5])
    return None


async def connect(port, deadline):
    while True:
        try:
            return await websockets.connect("ws://127.0.0.1:%d" % port, max_size=None, ping_interval=None,
                                            open_timeout=30, close_timeout=5)
        except (OSError, asyncio.TimeoutError, websockets.InvalidHandshake):
            if time.monotonic() > deadline:
                raise
            await asyncio.sleep(0.5)


async def run(args):
    result = {"frames": 0, "span": 0.0, "rate": 0.0, "total": 0, "bad": 0, "texts": 0, "first_bad": "-"}
    deadline = time.monotonic() + args.lifetime
    try:
        ws = await connect(args.port, deadline)
    except Exception as e:  # noqa: BLE001 - reported to the test
        result["first_bad"] = "no connection: %s" % str(e).replace(" ", "_")
        return result
    first = None
    times = []
    dumped = False
    asked = False
    try:
        while time.monotonic() < deadline:
            # Once frames flow, a gap of STALL seconds ends the run.
            wait = deadline - time.monotonic()
            if first is not None:
                wait = min(wait, args.stall)
            try:
                message = await asyncio.wait_for(ws.recv(), max(0.1, wait))
            except asyncio.TimeoutError:
                if first is not None and result["first_bad"] == "-":
                    result["first_bad"] = "stream_stalled_after_%d_frames" % result["total"]
                break
            now = time.monotonic()
            if isinstance(message, str):
                result["texts"] += 1
                if not asked and "ready;" in message:
                    await ws.send("iq_samplerate:%d;iq_start:0;" % args.rate)
                    asked = True
                continue
            result["total"] += 1
            problem = check(message, args.rate)
            if problem is not None:
                result["bad"] += 1
                if result["first_bad"] == "-":
                    result["first_bad"] = problem.replace(" ", "_")
                continue
            if first is None:
                first = now
            if now < first + args.settle:
                continue
            if times and now > times[0] + args.window:
                say("WINDOW end")
                break
            if not times:
                say("WINDOW start")
            times.append(now)
            if len(times) == 3 and args.dump and not dumped:
                with open(args.dump, "wb") as f:
                    f.write(message[HEADER.size:])
                dumped = True
        await ws.send("iq_stop:0;")
    except websockets.ConnectionClosed:
        pass
    finally:
        try:
            await asyncio.wait_for(ws.close(), 5)
        except Exception:  # noqa: BLE001
            pass
    if len(times) > 1:
        span = times[-1] - times[0]
        result.update(frames=len(times), span=span, rate=(len(times) - 1) / span if span > 0 else 0.0)
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--rate", type=int, default=192000)
    parser.add_argument("--settle", type=float, default=3.0)
    parser.add_argument("--window", type=float, default=10.0)
    parser.add_argument("--dump", default="")
    parser.add_argument("--lifetime", type=float, default=300.0)
    parser.add_argument("--stall", type=float, default=20.0)
    args = parser.parse_args()
    r = asyncio.run(run(args))
    print("RESULT frames=%d span=%.4f rate=%.4f total=%d bad=%d texts=%d first_bad=%s"
          % (r["frames"], r["span"], r["rate"], r["total"], r["bad"], r["texts"], r["first_bad"]))
    sys.stdout.flush()


if __name__ == "__main__":
    main()
