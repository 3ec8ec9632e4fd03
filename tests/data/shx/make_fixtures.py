#!/usr/bin/env python3
"""Writes the stroke-font fixtures of the font tests, byte by byte.

Shape programs: 1 pen down, 2 pen up, 5 push, 6 pop, 7 subshape, 8 dx dy,
10 radius octant, 12 dx dy bulge, 14 vertical-only prefix, 0 end, any byte
from 0x10 a vector (length high nibble, direction low nibble).
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def s8(v):
    return v & 0xFF


def shapes(entries, header=b"AutoCAD-86 shapes 1.0\r\n\x1a"):
    """entries: list of (code, body bytes); body already holds name and NUL."""
    codes = [c for c, _ in entries if c]
    out = bytearray(header)
    out += struct.pack("<HHH", min(codes), max(codes), len(entries))
    for code, body in entries:
        out += struct.pack("<HH", code, len(body))
    for _, body in entries:
        out += body
    return bytes(out)


INFO = b"Kerf Test Font\0" + bytes([10, 0, 0, 0])

# A: two strokes up and down, then the bar, ending at x = 10.
GLYPH_A = b"A\0" + bytes([1, 8, 4, 10, 8, 4, s8(-10), 2, 8, s8(-6), 5, 1, 8, 4, 0, 2, 8, 4, s8(-5), 0])
# B: the stem by a vector, a right turn, a clockwise half circle (octant arc
# from 90 degrees over four octants), a left turn, a clockwise bulge back
# to the base line, then pen up to x = 8.
GLYPH_B = b"B\0" + bytes([1, 0xA4, 0x20, 10, 3, 0xA4, 0x28, 12, 0, s8(-4), s8(-127), 2, 8, 8, 0, 0])
# X: two diagonals; the second starts from a pushed position; the vertical
# -only move after the pop is skipped.
GLYPH_X = b"X\0" + bytes([1, 8, 6, 10, 2, 5, 8, s8(-6), 0, 1, 8, 6, s8(-10), 2, 6, 14, 8, 5, 0, 8, 2, s8(-10), 0])


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


write("three.shx", shapes([(0, INFO), (65, GLYPH_A), (66, GLYPH_B), (88, GLYPH_X)]))

# Damaged files.
write("truncated-header.shx", b"AutoCAD-86 shapes 1.0\r\n\x1a" + b"\x41\x00\x58\x00\x03")
full = shapes([(0, INFO), (65, GLYPH_A), (88, GLYPH_X)])
write("truncated-glyph.shx", full[:-6])
# X calls itself as a subshape before drawing anything.
write("looping.shx", shapes([(0, INFO), (88, b"X\0" + bytes([1, 7, 88, 8, 6, 10, 0]))]))

# X is one unit tall, then moves far left with the pen up: the vector scale
# grows to 255 * 255 * 15 and five vectors of length 15 in direction 8 follow,
# an advance of -73153125 units, about -2.9e9 pixels at 40 pixels.
GLYPH_FAR = b"X\0" + bytes([1, 8, 0, 1, 2, 4, 255, 4, 255, 4, 15] + [0xF8] * 5 + [0])
write("huge-advance.shx", shapes([(0, INFO), (88, GLYPH_FAR)]))


def bigfont(entries, bad_offset=False):
    """entries: (code, body); the first is the information record."""
    header = bytearray(b"AutoCAD-86 bigfont 1.0\r\n\x1a")
    ranges = [(0x81, 0x9F)]
    header += struct.pack("<HHH", 8, len(entries), len(ranges))
    for lo, hi in ranges:
        header += struct.pack("<HH", lo, hi)
    index_size = 8 * (len(entries) + 1)  # one unused slot at the end
    offset = len(header) + index_size
    index = bytearray()
    data = bytearray()
    for k, (code, body) in enumerate(entries):
        at = offset + len(data)
        if bad_offset and k == len(entries) - 1:
            at = 100000
        index += struct.pack("<HHI", code, len(body), at)
        data += body
    index += struct.pack("<HHI", 0, 0, 0)
    return bytes(header + index + data)


BIG_INFO = b"Kerf Big\0" + bytes([10, 0, 0, 10, 0])
write("bigfont.shx", bigfont([(0, BIG_INFO), (88, GLYPH_X)]))
write("offset-past-end.shx", bigfont([(0, BIG_INFO), (88, GLYPH_X)], bad_offset=True))


def unifont(glyphs, count=None):
    out = bytearray(b"AutoCAD-86 unifont 1.0\r\n\x1a")
    info = b"Kerf Uni\0" + bytes([10, 0, 0, 0, 0, 0])
    out += struct.pack("<I", count if count is not None else len(glyphs) + 1)
    out += struct.pack("<H", len(info))
    out += info
    for code, body in glyphs:
        out += struct.pack("<HH", code, len(body))
        out += body
    return bytes(out)


# The Unicode reader keeps 16-bit codes: an X and an upper-case sharp S.
write("unifont.shx", unifont([(88, GLYPH_X), (0x1E9E, b"SS\0" + bytes([1, 0xA4, 0]))]))
write("unifont-70000.shx", unifont([(88, GLYPH_X)], count=70000))
