#!/usr/bin/env python3
"""Draws the Windows stub's icon (korvex-sfx.ico): a parcel with a zip down
its front, at 16, 24, 32, 48 and 256 pixels. Needs only Python; run it after
changing the drawing and commit the icon it writes.

    python3 platform/win32/resources/draw_icon.py platform/win32/resources/korvex-sfx.ico
"""
import struct
import sys
import zlib

OUTLINE = (0x5C, 0x3D, 0x12)
BODY = (0xD9, 0xA4, 0x41)
LID = (0xEE, 0xC5, 0x6B)
ZIP = (0x3A, 0x3A, 0x40)
TOOTH = (0xC8, 0xC8, 0xD0)
PULL = (0x2E, 0x8B, 0x57)


def colour_at(x, y):
    """The colour at a point of the unit square (y down), or None."""
    # The lid, a little wider than the body.
    if 0.10 <= y < 0.30 and 0.06 <= x <= 0.94:
        if y < 0.13 or x < 0.09 or x > 0.91:
            return OUTLINE
        return LID
    if 0.30 <= y <= 0.92 and 0.12 <= x <= 0.88:
        if y > 0.89 or x < 0.15 or x > 0.85 or y < 0.32:
            return OUTLINE
        # The zip: a dark band with teeth alternating either side.
        if 0.43 <= x <= 0.57:
            step = int((y - 0.32) / 0.06)
            left = step % 2 == 0
            if (left and x < 0.50) or (not left and x >= 0.50):
                return TOOTH
            return ZIP
        return BODY
    # The pull tab hanging over the lid.
    if 0.02 <= y < 0.20 and 0.42 <= x <= 0.58:
        if (x - 0.50) ** 2 + (y - 0.11) ** 2 <= 0.08 ** 2:
            return PULL
    return None


def pixels(size):
    """Rows of (r, g, b, a), top row first, 4x4 samples a pixel."""
    rows = []
    n = 4
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(n):
                for sx in range(n):
                    c = colour_at((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    if c is not None:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            if a:
                row.append((r // a, g // a, b // a, a * 255 // (n * n)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def dib(size):
    """A 32-bit DIB as an icon holds it: the header with twice the height,
    the rows bottom up in BGRA, then the AND mask (all 0: alpha decides)."""
    rows = pixels(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    data = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    return header + data + bytes(mask_row * size)


def png(size):
    rows = pixels(size)
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    sizes = [16, 24, 32, 48, 256]
    images = [png(s) if s >= 256 else dib(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    out += b"".join(images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
