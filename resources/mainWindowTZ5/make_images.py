#!/usr/bin/env python3
"""Draws the two pictures of the TZ5 central form: the antenna sign beside
the antenna selectors (antena.png) and the close sign of the settings pages
(dock_close.png). Both are computed here from lines and arcs, with 4 x 4
samples a pixel for smooth edges. Run from this folder:
    python3 make_images.py
"""
import math
import struct
import zlib

SAMPLES = 4


def write_png(path, w, h, pixels):
    """pixels: rows of bytearrays of R, G, B, A."""
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def arc_distance(px, py, cx, cy, r, a0, a1):
    """Distance to the arc of radius r around (cx, cy) from angle a0 to a1
    (radians, counter-clockwise from +x with y growing downwards)."""
    a = math.atan2(cy - py, px - cx)
    if a0 <= a <= a1:
        return abs(math.hypot(px - cx, py - cy) - r)
    ends = [(cx + r * math.cos(b), cy - r * math.sin(b)) for b in (a0, a1)]
    return min(math.hypot(px - x, py - y) for x, y in ends)


def render(w, h, shapes, color):
    """shapes: functions (x, y) -> distance; a point within half the stroke
    width of any shape is painted."""
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    px = x + (sx + 0.5) / SAMPLES
                    py = y + (sy + 0.5) / SAMPLES
                    if any(d(px, py) <= half for d, half in shapes):
                        hits += 1
            row += bytes(color) + bytes([round(255 * hits / (SAMPLES * SAMPLES))])
        rows.append(row)
    return w, h, rows


def antenna():
    """A mast on a small foot with two waves on each side."""
    w = h = 32
    cx = 16.0
    line = lambda ax, ay, bx, by, width: (lambda x, y: segment_distance(x, y, ax, ay, bx, by), width / 2)
    shapes = [line(cx, 9, cx, 29, 2.4), line(cx, 20, cx - 5, 29, 2.0), line(cx, 20, cx + 5, 29, 2.0),
              (lambda x, y: math.hypot(x - cx, y - 9), 2.6)]
    for r in (6.0, 11.0):
        for a0, a1 in ((-0.75, 0.75), (math.pi - 0.75, math.pi + 0.75)):
            if a1 > math.pi:
                # the left arc crosses the angle's wrap: split it in two
                shapes.append((lambda x, y, r=r, a0=a0: arc_distance(x, y, cx, 9, r, a0, math.pi), 1.1))
                shapes.append((lambda x, y, r=r, a1=a1: arc_distance(x, y, cx, 9, r, -math.pi, a1 - 2 * math.pi),
                               1.1))
            else:
                shapes.append((lambda x, y, r=r, a0=a0, a1=a1: arc_distance(x, y, cx, 9, r, a0, a1), 1.1))
    return render(w, h, shapes, (51, 181, 229))


def close_sign():
    """A ring with a cross inside."""
    w = h = 30
    c = 15.0
    ring = (lambda x, y: abs(math.hypot(x - c, y - c) - 12.5), 1.2)
    d = 5.5
    cross = [(lambda x, y: segment_distance(x, y, c - d, c - d, c + d, c + d), 1.4),
             (lambda x, y: segment_distance(x, y, c - d, c + d, c + d, c - d), 1.4)]
    return render(w, h, [ring] + cross, (200, 200, 200))


if __name__ == "__main__":
    write_png("antena.png", *antenna())
    write_png("dock_close.png", *close_sign())
