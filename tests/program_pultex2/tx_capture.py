#!/usr/bin/env python3
"""What a transmit capture of the simulated radio carried, for
pultex2_as_user.sh.

  tx_capture.py PATH HZ OTHER_HZ
      a transmit capture (24-bit stereo WAVE at 39062 Hz)

Each 20 ms block of the first channel is "tone" (loud, at HZ within 60 Hz),
"foreign" (loud, at OTHER_HZ within 60 Hz), "silent" (below -50 dBFS), or
"other" (anything else: a block cut by a gap, a rise or a fall). Prints one
line: the blocks' classes run-length coded in order ("tone:52 silent:101
tone:60"), then the largest sample's magnitude.
"""
import math
import sys

RATE = 39062
BLOCK = 781  # 20 ms
LOUD = 10 ** (-30 / 20)
QUIET = 10 ** (-50 / 20)


def samples(path):
    with open(path, "rb") as f:
        data = f.read()[44:]
    return [int.from_bytes(data[at:at + 3], "little", signed=True) / 8388608.0
            for at in range(0, len(data) - 5, 6)]


def frequency(x):
    first = last = None
    crossings = 0
    for i in range(1, len(x)):
        if x[i - 1] < 0.0 <= x[i]:
            if first is None:
                first = i
            last = i
            crossings += 1
    return 0.0 if crossings < 2 else (crossings - 1) * RATE / (last - first)


def main():
    x = samples(sys.argv[1])
    hz = float(sys.argv[2])
    foreign = float(sys.argv[3])
    runs = []
    for at in range(0, len(x) - BLOCK + 1, BLOCK):
        block = x[at:at + BLOCK]
        rms = math.sqrt(sum(v * v for v in block) / BLOCK)
        if rms < QUIET:
            kind = "silent"
        elif rms > LOUD and abs(frequency(block) - hz) < 60:
            kind = "tone"
        elif rms > LOUD and abs(frequency(block) - foreign) < 60:
            kind = "foreign"
        else:
            kind = "other"
        if runs and runs[-1][0] == kind:
            runs[-1][1] += 1
        else:
            runs.append([kind, 1])
    peak = max((abs(v) for v in x), default=0.0)
    print(" ".join("%s:%d" % (k, n) for k, n in runs), "%.6f" % peak)


main()
