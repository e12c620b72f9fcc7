#!/usr/bin/env python3
"""Draws the four built-in panorama background pictures of this project.

Every picture is computed here from a fixed seed (no outside artwork), kept
dark so that the spectrum stays readable over it. Run from this folder:
    python3 make_backgrounds.py
"""
import math
import random
import struct
import zlib

W, H = 640, 360


def write_png(path, pixels):
    """pixels: list of rows, each a bytearray of R, G, B."""
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def canvas(top, bottom):
    rows = []
    for y in range(H):
        t = y / (H - 1)
        c = [int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)]
        rows.append(bytearray(c * W))
    return rows


def blend(rows, x, y, color, a):
    if 0 <= x < W and 0 <= y < H and a > 0:
        row = rows[y]
        i = 3 * x
        for k in range(3):
            row[i + k] = int(row[i + k] + (color[k] - row[i + k]) * min(a, 1.0))


def forest():
    rng = random.Random(11)
    rows = canvas((18, 40, 46), (6, 14, 12))
    # a pale moon
    for y in range(30, 110):
        for x in range(470, 550):
            d = math.hypot(x - 510, y - 70)
            if d < 40:
                blend(rows, x, y, (190, 205, 190), 0.35 * (1 - d / 40) + 0.25)
    # three rows of pines, far (light) to near (dark)
    for layer, (base, height, color, count) in enumerate(
            [(250, 70, (16, 42, 36), 38), (300, 95, (10, 28, 22), 30), (360, 130, (3, 10, 8), 22)]):
        for _ in range(count):
            cx = rng.randrange(-20, W + 20)
            h = int(height * rng.uniform(0.6, 1.0))
            half = h * 0.28
            top = base - h
            for y in range(max(top, 0), min(base, H)):
                t = (y - top) / h
                # stepped branches
                wdt = half * t * (0.75 + 0.25 * math.sin(t * 30))
                for x in range(int(cx - wdt), int(cx + wdt) + 1):
                    blend(rows, x, y, color, 1.0)
        # ground of the layer
        for y in range(base - 6, H):
            for x in range(W):
                if y >= base - 6 + 4 * math.sin(x / 37.0 + layer):
                    blend(rows, x, y, color, 1.0)
        # mist between the layers
        for y in range(base - 30, base):
            a = 0.10 * (1 - (base - y) / 30)
            for x in range(W):
                blend(rows, x, y, (70, 100, 90), a)
    return rows


def bubbles():
    rng = random.Random(23)
    rows = canvas((8, 22, 48), (2, 6, 18))
    for _ in range(70):
        r = rng.uniform(6, 46)
        cx, cy = rng.uniform(0, W), rng.uniform(0, H)
        tint = (rng.randrange(60, 140), rng.randrange(130, 210), rng.randrange(200, 255))
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                d = math.hypot(x - cx, y - cy) / r
                if d <= 1.0:
                    rim = d ** 6 * 0.55
                    body = 0.06
                    hl = math.hypot(x - (cx - r * 0.4), y - (cy - r * 0.4)) / (r * 0.25)
                    shine = 0.5 * max(0.0, 1 - hl)
                    blend(rows, x, y, tint, body + rim)
                    blend(rows, x, y, (235, 245, 255), shine)
    return rows


def space():
    rng = random.Random(37)
    rows = canvas((4, 4, 14), (0, 0, 4))
    # a soft nebula from a few gaussian clouds
    clouds = [(rng.uniform(80, 560), rng.uniform(60, 300), rng.uniform(50, 140),
               rng.choice([(120, 40, 140), (40, 70, 150), (150, 60, 70)]), rng.uniform(0.15, 0.3))
              for _ in range(7)]
    for y in range(H):
        for x in range(W):
            for cx, cy, s, col, a in clouds:
                d2 = ((x - cx) ** 2 + (y - cy) ** 2) / (s * s)
                if d2 < 9:
                    blend(rows, x, y, col, a * math.exp(-d2))
    for _ in range(900):
        x, y = rng.randrange(W), rng.randrange(H)
        b = rng.random() ** 3
        c = int(120 + 135 * b)
        blend(rows, x, y, (c, c, min(255, c + 20)), 0.4 + 0.6 * b)
        if b > 0.7:  # a few bright stars with a small cross
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                blend(rows, x + dx, y + dy, (c, c, 255), 0.4)
    return rows


def water():
    rows = canvas((4, 36, 60), (1, 8, 20))
    for y in range(H):
        depth = y / H
        for x in range(W):
            v = (math.sin(x / 23.0 + math.sin(y / 31.0) * 2.1) +
                 math.sin((x + y) / 41.0) + math.sin(y / 9.0 + x / 57.0) * 0.6)
            caustic = max(0.0, v - 1.7) * 0.55 * (1 - depth)
            blend(rows, x, y, (90, 190, 210), caustic)
    # light rays from the surface
    for ray in range(6):
        x0 = 60 + ray * 105
        for y in range(H):
            wdt = 6 + y * 0.08
            for x in range(int(x0 + y * 0.25 - wdt), int(x0 + y * 0.25 + wdt)):
                blend(rows, x, y, (120, 200, 220), 0.05 * (1 - y / H))
    return rows


if __name__ == "__main__":
    write_png("background.png", forest())
    write_png("BackgroundImgBubbles.png", bubbles())
    write_png("BackgroundImgSpase.png", space())
    write_png("BackgroundImgWater.png", water())
