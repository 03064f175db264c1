#!/usr/bin/env python3
"""Draws Orvane's icons and handle cursor and writes them as .ico and .cur files.

    make_icons.py OUTDIR

Every picture is computed from simple geometry, so the files are reproducible to the byte:
- the program icon: a C-shaped band open to the right, black outline, grey fill, on a
  transparent background, in 16-colour (4 bits per pixel) images at every size that the
  system asks for at the common display scalings;
- the handle cursor: a round target of concentric black and white rings, hot spot at its
  centre, in one monochrome image for each display scaling: at 96 DPI 15 pixels across in a
  32 x 32 cursor with the hot spot at (7, 7), at other DPIs both scaled as MulDiv rounds.
"""

import math
import os
import struct
import sys

# The standard 16-colour palette, so that both greys are exact entries.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK = 0
LIGHT_GREY = 7   # RGB(192, 192, 192)
MID_GREY = 8     # RGB(128, 128, 128)
TRANSPARENT = None

# The band, in units of a 16-pixel image: the centre line is an arc of radius ARC_RADIUS around
# (CENTRE_X, CENTRE_Y), leaving out GAP_DEGREES on either side of the rightward direction; the
# band is BAND_WIDTH wide with round ends.
CENTRE_X = 8.9
CENTRE_Y = 8.0
ARC_RADIUS = 5.25
BAND_WIDTH = 4.5
GAP_DEGREES = 50.0

# Sizes of the images: the small icons (window caption, notification area) at 100 % to 300 %
# scaling, and the large icon's at 100 % to 200 %.
SMALL_SIZES = [16, 20, 24, 32, 40, 48]
LARGE_SIZES = [16, 20, 24, 32, 40, 48, 64]

# The DPIs that the cursor has an image for: 100 % to 400 % scaling in the system's steps.
# view/ loads the one nearest the ruler's DPI (geometry/Sizes.h keeps the same list).
CURSOR_DPIS = [96, 120, 144, 168, 192, 216, 240, 288, 336, 384]
BASE_DPI = 96
CURSOR_SIZE = 32    # at 96 DPI
TARGET_SIZE = 15    # pixels across at 96 DPI
# Rings of the target, from the outside in: (outer radius, colour) around its centre, at 96 DPI.
TARGET_RINGS = [(7.5, "black"), (6.3, "white"), (4.8, "black"), (3.3, "white"), (1.2, "black")]


def scale_to_dpi(value, dpi):
    """value * dpi / 96 rounded to the nearest integer, halves up: MulDiv for positive values."""
    return (2 * value * dpi + BASE_DPI) // (2 * BASE_DPI)


def band_distance(x, y, scale):
    """Distance from (x, y) to the band's centre line, an arc with the gap on the right."""
    cx, cy, radius = CENTRE_X * scale, CENTRE_Y * scale, ARC_RADIUS * scale
    dx, dy = x - cx, y - cy
    gap = math.radians(GAP_DEGREES)
    if abs(math.atan2(dy, dx)) >= gap:
        return abs(math.hypot(dx, dy) - radius)
    # Within the gap the nearest point of the arc is one of its two ends.
    ex, ey = radius * math.cos(gap), radius * math.sin(gap)
    return min(math.hypot(dx - ex, dy - ey), math.hypot(dx - ex, dy + ey))


def draw_band(size, fill):
    """Pixel rows (top first) of the band in a size x size image: palette indices or None."""
    scale = size / 16.0
    half_width = BAND_WIDTH * scale / 2.0
    inside = [[band_distance(col + 0.5, row + 0.5, scale) <= half_width for col in range(size)]
              for row in range(size)]
    # The outline is every inside pixel within `thickness` steps of an outside pixel, so it is
    # closed whatever the shape; big images get a thicker line.
    thickness = max(1, size // 24)
    edge = [[False] * size for _ in range(size)]
    ring = inside
    for _ in range(thickness):
        eroded = [[ring[r][c] and all(
            0 <= r + dr < size and 0 <= c + dc < size and ring[r + dr][c + dc]
            for dr, dc in ((-1, 0), (1, 0), (0, -1), (0, 1)))
            for c in range(size)] for r in range(size)]
        for r in range(size):
            for c in range(size):
                if ring[r][c] and not eroded[r][c]:
                    edge[r][c] = True
        ring = eroded
    return [[TRANSPARENT if not inside[r][c] else BLACK if edge[r][c] else fill
             for c in range(size)] for r in range(size)]


def target_hotspot(dpi):
    """The hot spot of the cursor at a DPI: the target's centre pixel, or with an even number of
    pixels across, the pixel below and right of its centre."""
    return scale_to_dpi(TARGET_SIZE, dpi) // 2


def draw_target(dpi):
    """Pixel rows of the cursor at a DPI: 'black', 'white' or None (transparent). The target
    fills the top-left TARGET_SIZE-scaled square; its rings scale with it."""
    size = scale_to_dpi(CURSOR_SIZE, dpi)
    across = scale_to_dpi(TARGET_SIZE, dpi)
    scale = across / TARGET_SIZE
    centre = (across - 1) / 2.0
    rows = []
    for row in range(size):
        line = []
        for col in range(size):
            d = math.hypot(col - centre, row - centre)
            colour = None
            for radius, ring_colour in TARGET_RINGS:
                if d <= radius * scale:
                    colour = ring_colour
            line.append(colour)
        rows.append(line)
    return rows


def pack_bits(values, bits):
    """One bottom-up bitmap row: values packed most significant first, padded to 32 bits."""
    per_byte = 8 // bits
    out = bytearray()
    for i in range(0, len(values), per_byte):
        byte = 0
        for j in range(per_byte):
            value = values[i + j] if i + j < len(values) else 0
            byte |= value << (8 - bits * (j + 1))
        out.append(byte)
    while len(out) % 4:
        out.append(0)
    return bytes(out)


def dib(rows, bits, palette, colour_index):
    """The DIB of one icon or cursor image: header, palette, colour bits and AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, 0, 0, 0,
                         len(palette), 0)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    xor = b"".join(pack_bits([0 if p is None else colour_index(p) for p in row], bits)
                   for row in reversed(rows))
    mask = b"".join(pack_bits([1 if p is None else 0 for p in row], 1)
                    for row in reversed(rows))
    return header + colours + xor + mask


def icon_file(images):
    """An .ico holding the given 4-bit images (pixel rows), smallest first."""
    blobs = [dib(rows, 4, PALETTE, lambda p: p) for rows in images]
    offset = 6 + 16 * len(blobs)
    out = bytearray(struct.pack("<HHH", 0, 1, len(blobs)))
    for rows, blob in zip(images, blobs):
        size = len(rows)
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 16, 0, 1, 4, len(blob), offset)
        offset += len(blob)
    for blob in blobs:
        out += blob
    return bytes(out)


def cursor_file(images):
    """A .cur holding monochrome images, each (pixel rows, hot spot), in the given order."""
    blobs = [dib(rows, 1, [(0, 0, 0), (255, 255, 255)], lambda p: 1 if p == "white" else 0)
             for rows, _ in images]
    offset = 6 + 16 * len(blobs)
    out = bytearray(struct.pack("<HHH", 0, 2, len(blobs)))
    for (rows, hotspot), blob in zip(images, blobs):
        size = len(rows)
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 2, 0, hotspot[0], hotspot[1],
                           len(blob), offset)
        offset += len(blob)
    for blob in blobs:
        out += blob
    return bytes(out)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: make_icons.py OUTDIR\n")
        return 2
    outdir = argv[1]
    os.makedirs(outdir, exist_ok=True)
    small = icon_file([draw_band(size, LIGHT_GREY) for size in SMALL_SIZES])
    # The 96-DPI image comes first: a load that asks for no size gets it.
    cursor = cursor_file([(draw_target(dpi), (target_hotspot(dpi),) * 2) for dpi in CURSOR_DPIS])
    files = {
        "orvane.ico": icon_file([draw_band(size, LIGHT_GREY) for size in LARGE_SIZES]),
        "orvane_small.ico": small,
        "tray_shown.ico": small,
        "tray_hidden.ico": icon_file([draw_band(size, MID_GREY) for size in SMALL_SIZES]),
        "tray_minimized.ico": small,
        "tray_maximized.ico": small,
        "handle.cur": cursor,
    }
    for name, data in files.items():
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
