#!/usr/bin/env python3
"""Counts the pixels of a rectangle that a spot's colour has tinted.

spot_pixels.py BASE IMAGE X Y W H RRGGBB [THRESHOLD]
    Prints how many pixels inside the rectangle moved from their colour in
    the capture BASE towards the colour RRGGBB in the capture IMAGE: the
    change of each pixel, projected on the direction from its old colour to
    RRGGBB, is more than THRESHOLD (24 by default) on a 0..255 scale. A label
    drawn in the colour at any strength (the panorama fades a spot's label
    down to 15 % as it ages) counts; the same picture counts nothing.

The images are read through ImageMagick's convert as raw 8-bit RGB.
"""
import subprocess
import sys


def rgb(image, x, y, w, h):
    return subprocess.run(["convert", image, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                          check=True, capture_output=True).stdout


def main(argv):
    base, image = argv[1], argv[2]
    x, y, w, h = map(int, argv[3:7])
    colour = bytes.fromhex(argv[7])
    threshold = float(argv[8]) if len(argv) > 8 else 24.0
    a, b = rgb(base, x, y, w, h), rgb(image, x, y, w, h)
    count = 0
    for i in range(0, min(len(a), len(b)) - 2, 3):
        if a[i:i + 3] == b[i:i + 3]:
            continue
        towards = [colour[k] - a[i + k] for k in range(3)]
        length = sum(t * t for t in towards) ** 0.5
        if length < 1:
            continue
        moved = sum((b[i + k] - a[i + k]) * towards[k] for k in range(3)) / length
        # Drawn at strength s the pixel moves s * length along the direction;
        # a faint label on a bright pixel moves little, so the threshold is
        # also met at a fifth of the way.
        if moved > min(threshold, length * 0.1):
            count += 1
    print(count)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
