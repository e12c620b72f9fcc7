#!/usr/bin/env python3
# Draws the options dialog's entry icons (48 x 48, RGBA PNG) from simple
# shapes: a rounded tile in the page's colour with a light symbol on it.
# Run it in this folder to draw them again; the PNGs are kept in the source.
import math
import struct
import zlib

SIZE = 48


def png(path, pixels):
    raw = b"".join(b"\x00" + bytes(sum((list(p) for p in row), [])) for row in pixels)

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def tile(color):
    px = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]
    r = 9
    for y in range(SIZE):
        for x in range(SIZE):
            cx = min(max(x, r + 2), SIZE - r - 3)
            cy = min(max(y, r + 2), SIZE - r - 3)
            d = math.hypot(x - cx, y - cy)
            if d <= r:
                shade = 1.0 - 0.25 * y / SIZE
                px[y][x] = tuple(int(c * shade) for c in color) + (255,)
    return px


def put(px, x, y, a=255):
    if 0 <= x < SIZE and 0 <= y < SIZE and px[y][x][3]:
        px[y][x] = (245, 245, 240, a)


def rect(px, x0, y0, x1, y1):
    for y in range(y0, y1):
        for x in range(x0, x1):
            put(px, x, y)


def ring(px, cx, cy, r0, r1):
    for y in range(SIZE):
        for x in range(SIZE):
            if r0 <= math.hypot(x - cx, y - cy) <= r1:
                put(px, x, y)


def wave(px, y0, amp, period, thick=1.6, x0=8, x1=40):
    for x10 in range(x0 * 10, x1 * 10):
        x = x10 / 10
        y = y0 + amp * math.sin(2 * math.pi * (x - x0) / period)
        for t in range(-int(thick), int(thick) + 1):
            put(px, int(x), int(round(y + t)))


def line(px, x0, y0, x1, y1, thick=1):
    n = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
    for i in range(n + 1):
        x = x0 + (x1 - x0) * i / n
        y = y0 + (y1 - y0) * i / n
        for dx in range(-thick, thick + 1):
            for dy in range(-thick, thick + 1):
                put(px, int(round(x + dx)), int(round(y + dy)))


def device(px):      # a transceiver front with a dial
    rect(px, 9, 15, 39, 17); rect(px, 9, 33, 39, 35); rect(px, 9, 15, 11, 35); rect(px, 37, 15, 39, 35)
    ring(px, 28, 25, 3, 5); rect(px, 14, 21, 21, 23); rect(px, 14, 27, 21, 29)


def sound(px):       # a speaker with two arcs
    rect(px, 11, 20, 17, 28); line(px, 17, 20, 24, 13); line(px, 17, 28, 24, 35); rect(px, 23, 13, 25, 36)
    for r in (7, 12):
        for a in range(-50, 51, 2):
            put(px, int(25 + r * math.cos(math.radians(a))), int(24 + r * math.sin(math.radians(a))))


def vac(px):         # two plugs joined by a cable
    rect(px, 8, 14, 16, 20); rect(px, 32, 28, 40, 34); line(px, 16, 17, 24, 17); line(px, 24, 17, 24, 31)
    line(px, 24, 31, 32, 31)


def display(px):     # a spectrum over a baseline
    rect(px, 8, 36, 40, 38)
    for x in range(9, 40):
        h = 6 + 14 * math.exp(-((x - 24) / 4.0) ** 2) + 3 * math.sin(x)
        rect(px, x, int(36 - h), x + 1, 36)


def cat(px):         # a serial connector
    rect(px, 10, 17, 38, 19); rect(px, 10, 29, 38, 31); line(px, 10, 18, 14, 30); line(px, 38, 18, 34, 30)
    for x in (16, 21, 26, 31):
        rect(px, x, 22, x + 2, 24)


def panel(px):       # a knob and buttons
    ring(px, 18, 24, 5, 8); line(px, 18, 24, 18, 17)
    for y in (16, 23, 30):
        rect(px, 30, y, 38, y + 4)


def features(px):    # a star
    pts = []
    for i in range(10):
        r = 15 if i % 2 == 0 else 6
        a = math.radians(-90 + 36 * i)
        pts.append((24 + r * math.cos(a), 25 + r * math.sin(a)))
    for i in range(10):
        line(px, *pts[i], *pts[(i + 1) % 10])


def sync(px):        # two arrows turning
    for a in range(20, 160, 2):
        put(px, int(24 + 12 * math.cos(math.radians(a))), int(24 - 12 * math.sin(math.radians(a))))
        put(px, int(24 - 12 * math.cos(math.radians(a))), int(24 + 12 * math.sin(math.radians(a))))
    line(px, 12, 22, 9, 18); line(px, 12, 22, 16, 19); line(px, 36, 26, 39, 30); line(px, 36, 26, 32, 29)


def skimmer(px):     # dots and dashes
    for x0, x1, y in ((9, 13, 16), (16, 26, 16), (29, 33, 16), (9, 19, 24), (22, 26, 24), (29, 39, 24),
                      (9, 13, 32), (16, 20, 32), (23, 33, 32)):
        rect(px, x0, y - 1, x1, y + 2)


def keys(px):        # a keyboard
    for y in (15, 22, 29):
        for x in range(9, 38, 7):
            rect(px, x, y, x + 5, y + 5)


def iq(px):          # two waves, in phase and quadrature
    wave(px, 20, 6, 16); wave(px, 29, 6, 16, x0=12, x1=40)


def tci(px):         # a network of three nodes
    for cx, cy in ((24, 13), (13, 33), (35, 33)):
        ring(px, cx, cy, 0, 4)
    line(px, 24, 13, 13, 33); line(px, 24, 13, 35, 33); line(px, 13, 33, 35, 33)


def spots(px):       # a map pin
    ring(px, 24, 19, 4, 9); line(px, 17, 25, 24, 37, 1); line(px, 31, 25, 24, 37, 1)


def stand(px):       # a meter needle on a scale
    for a in range(200, 341, 2):
        put(px, int(24 + 14 * math.cos(math.radians(a))), int(34 + 14 * math.sin(math.radians(a))))
    line(px, 24, 34, 32, 22); rect(px, 10, 36, 38, 38)


ICONS = [
    ("device.png", (52, 96, 160), device),
    ("sound card.png", (40, 130, 110), sound),
    ("vac.png", (110, 80, 150), vac),
    ("display.png", (30, 120, 60), display),
    ("CAT.png", (150, 100, 40), cat),
    ("panel.png", (90, 90, 100), panel),
    ("futures.png", (170, 130, 30), features),
    ("Manager.png", (40, 110, 150), sync),
    ("Skimmer.png", (140, 60, 60), skimmer),
    ("KeySequence.png", (80, 80, 80), keys),
    ("IqRecorder.png", (150, 50, 90), iq),
    ("network.png", (30, 90, 130), tci),
    ("Spots.PNG", (170, 70, 40), spots),
    ("Stand.png", (70, 100, 70), stand),
]

for name, color, draw in ICONS:
    px = tile(color)
    draw(px)
    png(name, px)
