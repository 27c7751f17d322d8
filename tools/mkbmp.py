#!/usr/bin/env python3
"""Turns text art or a PBM picture into a 16-bit Windows BMP the firmware
can draw (screen/128x64x1 image loader).

Text art: one line per pixel row; '#' is a lit (dark) pixel, '.' an unlit
one and, with --transparent, ' ' or 'x' a transparent one (the LCD keeps
what is there). With --sheet the input holds several pictures of equal
height separated by blank lines; they are placed side by side, left to
right (the toggle icon strips).

PBM input (P1 or P4): 1 (black) is lit.

Output: RGB565 bit fields (opaque: lit pixels are black, unlit white) or,
with --transparent, ARGB1555 bit fields (lit: opaque white, unlit: opaque
black, transparent: alpha 0), which is how the firmware tells them apart.

    python3 tools/mkbmp.py tools/art/noicon.txt -o filesystem/ruzu7z/media/noicon.bmp
    python3 tools/mkbmp.py tools/art/toggle0.txt --sheet -o filesystem/ruzu7z/media/toggle0.bmp
"""
import argparse
import struct
import sys

LIT, UNLIT, CLEAR = 1, 0, 2


def read_art(text, sheet):
    blocks, cur = [], []
    for line in text.splitlines():
        if line.startswith(";"):
            continue   # comment
        if not line.strip():
            if cur:
                blocks.append(cur)
                cur = []
            continue
        cur.append(line.rstrip("\n"))
    if cur:
        blocks.append(cur)
    if not blocks:
        raise ValueError("no picture in the input")
    if not sheet and len(blocks) > 1:
        raise ValueError("blank line inside a picture (use --sheet for icon strips)")
    pictures = []
    for b in blocks:
        w = max(len(r) for r in b)
        pic = []
        for r in b:
            row = []
            for ch in r.ljust(w, "."):
                if ch == "#":
                    row.append(LIT)
                elif ch in " x":
                    row.append(CLEAR)
                else:
                    row.append(UNLIT)
            pic.append(row)
        pictures.append(pic)
    h = len(pictures[0])
    for i, p in enumerate(pictures):
        if len(p) != h:
            raise ValueError("picture %d is %d rows high, the first one %d" % (i, len(p), h))
    return [sum((p[r] for p in pictures), []) for r in range(h)]


def read_pbm(data):
    # Tokens of the header, skipping comments.
    pos = 0
    tokens = []
    while len(tokens) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            while data[pos:pos + 1] not in (b"\n", b""):
                pos += 1
            continue
        start = pos
        while pos < len(data) and not data[pos:pos + 1].isspace():
            pos += 1
        tokens.append(data[start:pos])
    magic, w, h = tokens[0], int(tokens[1]), int(tokens[2])
    if magic == b"P4":
        pos += 1
        stride = (w + 7) // 8
        return [[LIT if data[pos + r * stride + c // 8] >> (7 - c % 8) & 1 else UNLIT
                 for c in range(w)] for r in range(h)]
    if magic == b"P1":
        bits = [b for b in data[pos:] if b in b"01"]
        return [[LIT if bits[r * w + c] == ord("1") else UNLIT for c in range(w)] for r in range(h)]
    raise ValueError("not a PBM file")


def write_bmp(rows, transparent):
    h = len(rows)
    w = len(rows[0])
    stride = (w * 2 + 3) & ~3
    header_len = 70
    size = header_len + stride * h
    if transparent:
        masks = (0x7C00, 0x03E0, 0x001F, 0x8000)
        value = {LIT: 0xFFFF, UNLIT: 0x8000, CLEAR: 0x0000}
    else:
        masks = (0xF800, 0x07E0, 0x001F, 0x0000)
        value = {LIT: 0x0000, UNLIT: 0xFFFF, CLEAR: 0xFFFF}
    out = bytearray()
    out += b"BM" + struct.pack("<IHHI", size, 0, 0, header_len)
    # BITMAPV3INFOHEADER: 40 bytes plus the four masks.
    out += struct.pack("<IiiHHIIiiII", 56, w, h, 1, 16, 3, stride * h, 2835, 2835, 0, 0)
    out += struct.pack("<IIII", *masks)
    for r in reversed(range(h)):   # rows are stored bottom-up
        line = b"".join(struct.pack("<H", value[p]) for p in rows[r])
        out += line + b"\0" * (stride - len(line))
    return bytes(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("source", help="text art (.txt) or PBM (.pbm) file")
    ap.add_argument("-o", "--output", required=True)
    ap.add_argument("--sheet", action="store_true", help="place the pictures of the input side by side")
    ap.add_argument("--transparent", action="store_true", help="ARGB1555 with transparent pixels")
    args = ap.parse_args()
    raw = open(args.source, "rb").read()
    if raw[:2] in (b"P1", b"P4"):
        rows = read_pbm(raw)
    else:
        rows = read_art(raw.decode("utf-8"), args.sheet)
    with open(args.output, "wb") as f:
        f.write(write_bmp(rows, args.transparent))


if __name__ == "__main__":
    sys.exit(main())
