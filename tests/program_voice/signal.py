#!/usr/bin/env python3
"""The tone of a recording, for voice_as_user.sh.

  signal.py message PATH   a voice message file (72-byte header, then pairs of
                           64-bit doubles at 39062 Hz): prints the frequency
                           of its loud part in Hz
  signal.py capture PATH   a transmit capture of the simulated radio (24-bit
                           stereo WAVE at 39062 Hz): prints the frequency of
                           its first channel's longest loud run in Hz and the
                           run's length in ms
"""
import math
import struct
import sys

RATE = 39062
BLOCK = 781  # 20 ms


def message(path):
    with open(path, "rb") as f:
        data = f.read()[72:]
    n = len(data) // 16
    return [struct.unpack_from("<d", data, 16 * k)[0] for k in range(n)]


def capture(path):
    with open(path, "rb") as f:
        data = f.read()[44:]
    out = []
    for at in range(0, len(data) - 5, 6):
        v = int.from_bytes(data[at:at + 3], "little", signed=True)
        out.append(v / 8388608.0)
    return out


def rms(x, a, b):
    return math.sqrt(sum(v * v for v in x[a:b]) / max(1, b - a))


def loudest_run(x):
    peak = max((abs(v) for v in x), default=0.0)
    floor = peak * 0.1
    best = (0, 0)
    start = None
    for at in range(0, len(x) - BLOCK + 1, BLOCK):
        loud = peak > 0 and rms(x, at, at + BLOCK) > floor
        if loud and start is None:
            start = at
        last = at + 2 * BLOCK > len(x)
        if start is not None and (not loud or last):
            end = at + BLOCK if loud else at
            if end - start > best[1] - best[0]:
                best = (start, end)
            start = None
    return best


def frequency(x, a, b):
    first = last = None
    crossings = 0
    for i in range(a + 1, b):
        if x[i - 1] < 0.0 <= x[i]:
            if first is None:
                first = i
            last = i
            crossings += 1
    if crossings < 2:
        return 0.0
    return (crossings - 1) * RATE / (last - first)


def median_frequency(x, a, b):
    """The median of the 20 ms blocks' own frequencies: a block the radio
    dropped on a loaded machine shifts one block, not the whole run."""
    found = sorted(f for f in (frequency(x, at, at + BLOCK) for at in range(a, b - BLOCK + 1, BLOCK)) if f > 0)
    return found[len(found) // 2] if found else frequency(x, a, b)


def heard(message_path, capture_path):
    import numpy as np

    m = np.array(message(message_path)[1000:])
    c = np.array(capture(capture_path))
    if len(m) == 0 or len(c) < len(m) or not np.any(m) or not np.any(c):
        return 0.0, 0
    size = 1 << int(np.ceil(np.log2(len(c) + len(m))))
    # Correlation at every lag where the message lies wholly inside the capture.
    xy = np.fft.irfft(np.fft.rfft(c, size) * np.conj(np.fft.rfft(m, size)), size)[: len(c) - len(m) + 1]
    energy = np.concatenate(([0.0], np.cumsum(c * c)))
    window = energy[len(m):] - energy[: len(c) - len(m) + 1]
    # Lags where the capture is (nearly) silent say nothing.
    heard = window > 1e-6 * np.max(window)
    if not np.any(heard):
        return 0.0, 0
    best = float(np.max(xy[heard] / np.sqrt(window[heard] * np.dot(m, m))))
    a, b = loudest_run(list(c))
    return best, round((b - a) * 1000 / RATE)


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "heard":
        best, loud = heard(path, sys.argv[3])
        print(f"{best:.3f} {loud}")
        return
    x = message(path) if kind == "message" else capture(path)
    a, b = loudest_run(x)
    hz = median_frequency(x, a, b)
    if kind == "message":
        print(f"{hz:.1f}")
    else:
        print(f"{hz:.1f} {round((b - a) * 1000 / RATE)}")


if __name__ == "__main__":
    main()
