#!/usr/bin/env python3
"""Measures a screen capture the way the try-out checks need it.

picture.py peak IMAGE X Y W H
    The column (0..W-1) inside the rectangle where the spectrum rises
    highest: for every column the topmost row brighter than the rectangle's
    own background; the columns whose bright part starts highest win, and
    the middle of their first run is the peak.
picture.py moved IMAGE1 IMAGE2 X Y W H COLUMN
    Exit 0 when the waterfall picture at COLUMN (a band of 5 columns around
    it) in IMAGE2 is IMAGE1's moved down: the best match of IMAGE2's rows
    against IMAGE1's is a shift of at least one row down, and the two are
    not the same picture.

The images are read through ImageMagick's convert as 8-bit grey PGM.
"""
import subprocess
import sys


def grey(image, x, y, w, h):
    data = subprocess.run(
        ["convert", image, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-colorspace", "Gray", "-depth", "8", "pgm:-"],
        check=True, capture_output=True).stdout
    # P5 header: magic, width, height, maximum, then the bytes.
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos:pos + width * height]
    return [pixels[r * width:(r + 1) * width] for r in range(height)], width, height


def peak(image, x, y, w, h):
    rows, width, height = grey(image, x, y, w, h)
    values = sorted(v for row in rows for v in row)
    background = values[len(values) // 2]
    threshold = background + max(24, (values[-1] - background) // 3)
    tops = []
    for c in range(width):
        tops.append(next((r for r in range(height) if rows[r][c] > threshold), height))
    best_top = min(tops) if tops else height
    if best_top >= height:
        print(-1)
        return 1
    # The peak's top can be drawn a few columns wide: the middle of the run
    # of columns that reach the highest row.
    first = tops.index(best_top)
    last = first
    while last + 1 < width and tops[last + 1] == best_top:
        last += 1
    print((first + last) // 2)
    return 0


def moved(image1, image2, x, y, w, h, column):
    lo, hi = max(0, column - 2), min(w, column + 3)
    a, _, height = grey(image1, x, y, w, h)
    b, _, _ = grey(image2, x, y, w, h)
    first = [sum(row[lo:hi]) for row in a]
    second = [sum(row[lo:hi]) for row in b]
    if first == second:
        print("the same picture")
        return 1
    span = height // 2

    def cost(shift):
        # IMAGE2 row r + shift against IMAGE1 row r.
        pairs = [(first[r], second[r + shift]) for r in range(0, height - span) if 0 <= r + shift < height]
        return sum(abs(p - q) for p, q in pairs) / max(1, len(pairs))

    shifts = range(0, span)
    best = min(shifts, key=cost)
    print(f"moved down {best} rows (cost {cost(best):.1f}, unmoved {cost(0):.1f})")
    return 0 if best >= 1 and cost(best) < cost(0) else 1


def main(argv):
    if argv[1] == "peak":
        return peak(argv[2], *map(int, argv[3:7]))
    if argv[1] == "moved":
        return moved(argv[2], argv[3], *map(int, argv[4:9]))
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
