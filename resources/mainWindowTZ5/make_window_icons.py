#!/usr/bin/env python3
"""Draws the pictures of the TZ5 main window: the four title-bar buttons
(fullscreen, monitor, settings, power) and the five key-caption signs
(minikeyboard, speaker, sys_volume_mute, sys_volume_add, sys_volume_sub),
from lines, arcs and boxes with the helpers of make_images.py. Run from
this folder:
    python3 make_window_icons.py
"""
import math

from make_images import arc_distance, render, segment_distance, write_png

GRAY = (200, 200, 200)
WHITE = (235, 235, 235)


def line(ax, ay, bx, by, width):
    return (lambda x, y: segment_distance(x, y, ax, ay, bx, by), width / 2)


def box(x0, y0, x1, y1, width):
    return [line(x0, y0, x1, y0, width), line(x1, y0, x1, y1, width),
            line(x1, y1, x0, y1, width), line(x0, y1, x0, y0, width)]


def fullscreen():
    """Four corner brackets."""
    s, a, b = 24, 3.0, 21.0
    k = 7.0
    shapes = []
    for cx, cy, dx, dy in ((a, a, 1, 1), (b, a, -1, 1), (a, b, 1, -1), (b, b, -1, -1)):
        shapes += [line(cx, cy, cx + dx * k, cy, 2.2), line(cx, cy, cx, cy + dy * k, 2.2)]
    return render(s, s, shapes, GRAY)


def monitor():
    """A screen on a foot."""
    s = 24
    shapes = box(2.5, 3.5, 21.5, 16.5, 2.0) + [line(12, 16.5, 12, 20.5, 2.0), line(7, 21, 17, 21, 2.2)]
    return render(s, s, shapes, GRAY)


def settings():
    """A cog: a ring with eight teeth and a hole."""
    s, c = 24, 12.0
    shapes = [(lambda x, y: abs(math.hypot(x - c, y - c) - 6.0), 1.6),
              (lambda x, y: abs(math.hypot(x - c, y - c) - 2.4), 1.0)]
    for i in range(8):
        a = i * math.pi / 4
        shapes.append(line(c + 6.5 * math.cos(a), c + 6.5 * math.sin(a),
                           c + 10.0 * math.cos(a), c + 10.0 * math.sin(a), 3.0))
    return render(s, s, shapes, GRAY)


def power():
    """An open ring with a bar through its gap."""
    s, c = 24, 12.5
    shapes = [(lambda x, y: arc_distance(x, y, c, c, 8.0, -math.pi, math.pi / 2 - 0.55), 1.2),
              (lambda x, y: arc_distance(x, y, c, c, 8.0, math.pi / 2 + 0.55, math.pi), 1.2),
              line(c, 2.5, c, 11.5, 2.4)]
    return render(s, s, shapes, GRAY)


def minikeyboard():
    """A keyboard: a frame with three rows of keys and a space bar."""
    w, h = 40, 30
    shapes = box(3, 6, 37, 25, 1.8)
    for row, y in enumerate((10.5, 15.0)):
        for i in range(7):
            x = 7.5 + i * 4.2 + (1.4 if row else 0)
            if x < 34:
                shapes.append(line(x, y, x + 1.6, y, 2.4))
    shapes.append(line(12, 20.5, 28, 20.5, 2.4))
    return render(w, h, shapes, WHITE)


def speaker_body():
    """A loudspeaker: a small box and a cone."""
    return [line(8, 11, 8, 19, 1.8), line(8, 11, 12, 11, 1.8), line(8, 19, 12, 19, 1.8),
            line(12, 11, 18, 6, 1.8), line(12, 19, 18, 24, 1.8), line(18, 6, 18, 24, 1.8), line(12, 11, 12, 19, 1.8)]


def speaker():
    """The loudspeaker with two sound waves."""
    w, h = 40, 30
    shapes = speaker_body()
    for r in (5.0, 9.0):
        shapes.append((lambda x, y, r=r: arc_distance(x, y, 19, 15, r, -0.8, 0.8), 0.9))
    return render(w, h, shapes, WHITE)


def volume(sign):
    """The loudspeaker with a cross (mute), a plus or a minus."""
    w, h = 40, 30
    shapes = speaker_body()
    cx, cy, d = 28.0, 15.0, 4.0
    if sign == "mute":
        shapes += [line(cx - d, cy - d, cx + d, cy + d, 2.0), line(cx - d, cy + d, cx + d, cy - d, 2.0)]
    else:
        shapes.append(line(cx - d, cy, cx + d, cy, 2.2))
        if sign == "add":
            shapes.append(line(cx, cy - d, cx, cy + d, 2.2))
    return render(w, h, shapes, WHITE)


if __name__ == "__main__":
    write_png("fullscreen.png", *fullscreen())
    write_png("monitor.png", *monitor())
    write_png("settings.png", *settings())
    write_png("power.png", *power())
    write_png("minikeyboard.png", *minikeyboard())
    write_png("speaker.png", *speaker())
    write_png("sys_volume_mute.png", *volume("mute"))
    write_png("sys_volume_add.png", *volume("add"))
    write_png("sys_volume_sub.png", *volume("sub"))
