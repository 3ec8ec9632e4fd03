#!/usr/bin/env python3
"""Writes the program's own single-stroke digits in two forms:

resources/fonts/SingleLine.SHX  - a small SHX shape font (digits, ".", "-",
                                  "+") for the focus test's labels;
resources/corvane/corvane2-calibration.gc
                                - the Corvane 2 focus pattern: a rising-Z
                                  ramp, seventeen lines one millimetre of Z
                                  apart and their offset labels, CR LF ends.

Run by hand when the digits change; the outputs are kept in the repository.
"""
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Strokes on a grid 6 units wide and 10 tall, (x, y) with y up.
GLYPHS = {
    "0": [[(0, 0), (6, 0), (6, 10), (0, 10), (0, 0)]],
    "1": [[(1, 8), (3, 10), (3, 0)]],
    "2": [[(0, 10), (6, 10), (6, 5), (0, 5), (0, 0), (6, 0)]],
    "3": [[(0, 10), (6, 10), (6, 0), (0, 0)], [(1, 5), (6, 5)]],
    "4": [[(0, 10), (0, 5), (6, 5)], [(6, 10), (6, 0)]],
    "5": [[(6, 10), (0, 10), (0, 5), (6, 5), (6, 0), (0, 0)]],
    "6": [[(6, 10), (0, 10), (0, 0), (6, 0), (6, 5), (0, 5)]],
    "7": [[(0, 10), (6, 10), (6, 0)]],
    "8": [[(0, 0), (6, 0), (6, 10), (0, 10), (0, 0)], [(0, 5), (6, 5)]],
    "9": [[(6, 5), (0, 5), (0, 10), (6, 10), (6, 0), (0, 0)]],
    ".": [[(1, 0), (1, 1)]],
    "-": [[(1, 5), (5, 5)]],
    "+": [[(1, 5), (5, 5)], [(3, 3), (3, 7)]],
}
ADVANCE = {".": 3, "-": 7, "+": 7}


def advance(ch):
    return ADVANCE.get(ch, 8)


def s8(v):
    assert -127 <= v <= 127
    return v & 0xFF


def shape_program(ch):
    """Pen up and down plus 8 dx dy moves; ends at the advance."""
    out = bytearray()
    x = y = 0
    for line in GLYPHS[ch]:
        out += bytes([2, 8, s8(line[0][0] - x), s8(line[0][1] - y), 1])
        x, y = line[0]
        for px, py in line[1:]:
            out += bytes([8, s8(px - x), s8(py - y)])
            x, y = px, py
    out += bytes([2, 8, s8(advance(ch) - x), s8(-y), 0])
    return bytes(out)


def write_shx(path):
    info = b"SingleLine\0" + bytes([10, 0, 0, 0])
    entries = [(0, info)] + [(ord(ch), ch.encode() + b"\0" + shape_program(ch)) for ch in sorted(GLYPHS)]
    codes = [c for c, _ in entries if c]
    out = bytearray(b"AutoCAD-86 shapes 1.0\r\n\x1a")
    out += struct.pack("<HHH", min(codes), max(codes), len(entries))
    for code, body in entries:
        out += struct.pack("<HH", code, len(body))
    for _, body in entries:
        out += body
    with open(path, "wb") as f:
        f.write(out)


def num(v):
    text = "%.2f" % v
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def label_moves(text, centre_x, bottom_y, z, scale=0.35):
    """G0/G1 lines drawing `text` centred on centre_x, 3.5 mm high."""
    width = sum(advance(ch) for ch in text) - 2
    x0 = centre_x - width * scale / 2.0
    lines = []
    for ch in text:
        for stroke in GLYPHS[ch]:
            sx, sy = stroke[0]
            lines.append("G0 X%s Y%s Z%d" % (num(x0 + sx * scale), num(bottom_y + sy * scale), z))
            for px, py in stroke[1:]:
                lines.append("G1 X%s Y%s" % (num(x0 + px * scale), num(bottom_y + py * scale)))
        x0 += advance(ch) * scale
    return lines


def write_calibration(path):
    lines = [
        "; Corvane 2 focus calibration pattern",
        "; a ramp, 17 lines 1 mm of height apart (-10 to +6) and their labels",
        "G00 G17 G40 G21 G54",
        "G90",
        "G4 P1",
        "M3",
        "G0 X218 Y136 Z0",
        "G1 X282 Z16 F1000 S.80",
    ]
    for k in range(17):
        x = 218 + 4 * k
        end = 157 if k == 10 else None
        if k % 2 == 0:
            lines.append("G0 X%d Y140 Z%d" % (x, k))
            lines.append("G1 Y%d" % (end or 155))
        else:
            lines.append("G0 X%d Y155 Z%d" % (x, k))
            lines.append("G1 Y%d" % (end or 140))
    order = list(range(15, 0, -2)) + list(range(0, 17, 2))
    for k in order:
        value = k - 10
        text = ("+%d" % value) if value > 0 else ("%d" % value)
        bottom = 159.3 if k % 2 else 166.4
        lines += label_moves(text, 218 + 4 * k, bottom, k)
    lines += ["G1 S0", "M5", "M2", "G21", "G0 Z50", "G0 X0 Y300",
              "M911 G4P0.5", "M912 G4P0.1", "M911 G4P0.1", "M912 G4P0.05", "M911 G4P0.1", "M912", "M2"]
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("ascii"))


write_shx(os.path.join(ROOT, "resources", "fonts", "SingleLine.SHX"))
write_calibration(os.path.join(ROOT, "resources", "corvane", "corvane2-calibration.gc"))
