#!/usr/bin/env python3
"""Counts the pixels of one colour in a rectangle of a screen capture.

spot_pixels.py IMAGE X Y W H RRGGBB [TOLERANCE]
    Prints how many pixels inside the rectangle lie within TOLERANCE (30 by
    default) of the colour in each of red, green and blue.

The image is read through ImageMagick's convert as raw 8-bit RGB.
"""
import subprocess
import sys


def main(argv):
    image, x, y, w, h = argv[1], *map(int, argv[2:6])
    colour = bytes.fromhex(argv[6])
    tolerance = int(argv[7]) if len(argv) > 7 else 30
    data = subprocess.run(["convert", image, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                          check=True, capture_output=True).stdout
    count = 0
    for i in range(0, len(data) - 2, 3):
        if all(abs(data[i + k] - colour[k]) <= tolerance for k in range(3)):
            count += 1
    print(count)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
