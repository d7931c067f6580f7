#!/usr/bin/env python3
"""Draws the application icons into icons/: a white rounded square on transparency bearing a dark
outlined emblem, a square framed by four trapezoid tabs. Run by hand when the design changes."""
import os
import struct
import zlib

INK = (0x21, 0x1F, 0x1D, 255)
PAPER = (255, 255, 255, 255)


def inside_rounded(x, y, n):
    lo, hi, r = 0.03 * n, 0.97 * n, 0.2 * n
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    cx = min(max(x, lo + r), hi - r)
    cy = min(max(y, lo + r), hi - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def on_emblem(x, y, n):
    u, v = x / n, y / n
    w = 0.035  # stroke
    a, b = 0.36, 0.64
    ring = a - w <= u <= b + w and a - w <= v <= b + w and not (a < u < b and a < v < b)
    if ring:
        return True
    for (along, across) in ((a - v, u), (v - b, u), (a - u, v), (u - b, v)):
        if 0.03 < along < 0.2:
            half = 0.12 + along * 0.5
            d = abs(across - 0.5)
            if abs(d - half) < w or (abs(along - 0.2) < w and d <= half) or (abs(along - 0.03) < w and d <= half):
                return True
    return False


def pixels(n):
    rows = []
    for y in range(n):
        row = bytearray([0])
        for x in range(n):
            px, py = x + 0.5, y + 0.5
            if not inside_rounded(px, py, n):
                row += bytes(4)
            else:
                row += bytes(INK if on_emblem(px, py, n) else PAPER)
        rows.append(bytes(row))
    return b"".join(rows)


def png(n):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels(n), 9)) + chunk(b"IEND", b"")


def main():
    out = os.path.join(os.path.dirname(__file__), "..", "icons")
    os.makedirs(out, exist_ok=True)
    images = {n: png(n) for n in (32, 128, 256)}
    for name, n in (("32x32.png", 32), ("128x128.png", 128), ("128x128@2x.png", 256)):
        with open(os.path.join(out, name), "wb") as f:
            f.write(images[n])
    # ICO and ICNS both accept embedded PNG images.
    ico = struct.pack("<HHH", 0, 1, 2)
    offset = 6 + 16 * 2
    body = b""
    for n in (32, 256):
        data = images[n]
        ico += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset + len(body))
        body += data
    with open(os.path.join(out, "icon.ico"), "wb") as f:
        f.write(ico + body)
    entries = b"".join(kind + struct.pack(">I", 8 + len(images[n])) + images[n]
                       for kind, n in ((b"ic07", 128), (b"ic08", 256)))
    with open(os.path.join(out, "icon.icns"), "wb") as f:
        f.write(b"icns" + struct.pack(">I", 8 + len(entries)) + entries)


if __name__ == "__main__":
    main()
