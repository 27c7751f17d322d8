#!/usr/bin/env python3
"""Converts an X11 bitmap font (PCF, optionally gzipped, or BDF) into the
firmware's font file format ("media/NAME.fon").

Font file layout (little-endian):
  offset 0        u8   glyph height in pixels
  offset 1        N+1 pairs of u16 (first, last) code point ranges, ending 0/0
  then            T+1 24-bit glyph offsets (T = characters in all ranges;
                  entry T is the end of the last glyph)
  then            glyph data, column by column, left to right; each column
                  takes (height-1)//8+1 bytes, least significant bit at the
                  top. A glyph's width is its byte count / bytes per column.

Glyphs are cut from the font's character cells. With --proportional the
blank columns left and right of the ink are dropped (the firmware adds one
pixel of spacing after every glyph); the digits keep one common width so
that changing numbers do not move.

Example (the shipped fonts are made by tools/mkfonts.sh):
  python3 tools/mkfont.py /usr/share/fonts/X11/misc/5x8.pcf.gz \\
      -o filesystem/ruzu7z/media/5x8.fon --ranges 32-126,160-255 --proportional
  python3 tools/mkfont.py FONT --preview "Hello 123"   # text preview
"""
import argparse
import gzip
import struct
import sys


class Glyph:
    def __init__(self, width, left, ascent, rows):
        self.width = width      # advance width (the cell width of fixed fonts)
        self.left = left        # left bearing: column of the bitmap's left edge
        self.ascent = ascent    # rows of the bitmap above the baseline
        self.rows = rows        # list of rows, each a list of 0/1


class Font:
    def __init__(self):
        self.ascent = 0
        self.descent = 0
        self.glyphs = {}        # code point -> Glyph


# ---- PCF --------------------------------------------------------------------

PCF_PROPERTIES = 1 << 0
PCF_ACCELERATORS = 1 << 1
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8
PCF_COMPRESSED_METRICS = 0x100


def read_pcf(data):
    if data[:4] != b"\x01fcp":
        raise ValueError("not a PCF file")
    (count,) = struct.unpack_from("<i", data, 4)
    tables = {}
    for i in range(count):
        ttype, fmt, size, offset = struct.unpack_from("<iiii", data, 8 + 16 * i)
        tables[ttype] = (fmt, offset)

    def table(ttype):
        fmt, offset = tables[ttype]
        (fmt,) = struct.unpack_from("<i", data, offset)
        endian = ">" if fmt & 4 else "<"
        return fmt, offset + 4, endian

    # Metrics
    fmt, pos, e = table(PCF_METRICS)
    metrics = []
    if fmt & PCF_COMPRESSED_METRICS:
        (n,) = struct.unpack_from(e + "h", data, pos)
        pos += 2
        for i in range(n):
            lb, rb, w, asc, desc = (b - 0x80 for b in data[pos:pos + 5])
            metrics.append((lb, rb, w, asc, desc))
            pos += 5
    else:
        (n,) = struct.unpack_from(e + "i", data, pos)
        pos += 4
        for i in range(n):
            lb, rb, w, asc, desc, _ = struct.unpack_from(e + "hhhhhH", data, pos)
            metrics.append((lb, rb, w, asc, desc))
            pos += 12

    # Bitmaps
    fmt, pos, e = table(PCF_BITMAPS)
    (n,) = struct.unpack_from(e + "i", data, pos)
    pos += 4
    offsets = struct.unpack_from(e + "%di" % n, data, pos)
    pos += 4 * n
    pos += 16   # bitmap sizes for the four paddings
    pad = 1 << (fmt & 3)
    msb_bit = bool(fmt & 8)
    if (fmt >> 4) & 3:
        raise ValueError("scan units other than bytes are not supported")
    bitmaps = []
    for i, (lb, rb, w, asc, desc) in enumerate(metrics):
        gw = rb - lb
        stride = ((gw + 7) // 8 + pad - 1) // pad * pad
        rows = []
        base = pos + offsets[i]
        for r in range(asc + desc):
            row = []
            for c in range(gw):
                byte = data[base + r * stride + c // 8]
                bit = (byte >> (7 - c % 8)) & 1 if msb_bit else (byte >> (c % 8)) & 1
                row.append(bit)
            rows.append(row)
        bitmaps.append(rows)

    # Encodings
    fmt, pos, e = table(PCF_BDF_ENCODINGS)
    min2, max2, min1, max1, default = struct.unpack_from(e + "hhhhh", data, pos)
    pos += 10
    font = Font()
    cols = max2 - min2 + 1
    for b1 in range(min1, max1 + 1):
        for b2 in range(min2, max2 + 1):
            (idx,) = struct.unpack_from(e + "H", data, pos + 2 * ((b1 - min1) * cols + (b2 - min2)))
            if idx == 0xffff or idx >= len(metrics):
                continue
            lb, rb, w, asc, desc = metrics[idx]
            font.glyphs[(b1 << 8) | b2] = Glyph(w, lb, asc, bitmaps[idx])

    acc = PCF_BDF_ACCELERATORS if PCF_BDF_ACCELERATORS in tables else PCF_ACCELERATORS
    fmt, pos, e = table(acc)
    font.ascent, font.descent = struct.unpack_from(e + "ii", data, pos + 8)
    return font


# ---- BDF --------------------------------------------------------------------

def read_bdf(text):
    font = Font()
    lines = iter(text.splitlines())
    for line in lines:
        words = line.split()
        if not words:
            continue
        if words[0] == "FONT_ASCENT":
            font.ascent = int(words[1])
        elif words[0] == "FONT_DESCENT":
            font.descent = int(words[1])
        elif words[0] == "STARTCHAR":
            code, width, bbx = -1, 0, (0, 0, 0, 0)
            rows = []
            for line in lines:
                words = line.split()
                if words[0] == "ENCODING":
                    code = int(words[1])
                elif words[0] == "DWIDTH":
                    width = int(words[1])
                elif words[0] == "BBX":
                    bbx = tuple(int(v) for v in words[1:5])
                elif words[0] == "BITMAP":
                    for line in lines:
                        if line.strip() == "ENDCHAR":
                            break
                        bits = int(line.strip(), 16)
                        nbits = len(line.strip()) * 4
                        rows.append([(bits >> (nbits - 1 - c)) & 1 for c in range(bbx[0])])
                    break
            if code >= 0:
                bw, bh, bx, by = bbx
                font.glyphs[code] = Glyph(width, bx, bh + by, rows)
    return font


def load_font(path):
    raw = open(path, "rb").read()
    if path.endswith(".gz"):
        raw = gzip.decompress(raw)
    if raw[:4] == b"\x01fcp":
        return read_pcf(raw)
    return read_bdf(raw.decode("latin-1"))


# ---- Conversion ---------------------------------------------------------------

def cell(font, glyph, cell_width):
    """The glyph as a full character cell: rows ascent+descent high."""
    height = font.ascent + font.descent
    grid = [[0] * cell_width for _ in range(height)]
    top = font.ascent - glyph.ascent
    for r, row in enumerate(glyph.rows):
        for c, bit in enumerate(row):
            y, x = top + r, glyph.left + c
            if bit and 0 <= y < height and 0 <= x < cell_width:
                grid[y][x] = 1
    return grid


def columns(grid):
    if not grid:
        return []
    return [[grid[r][c] for r in range(len(grid))] for c in range(len(grid[0]))]


def ink_span(cols):
    inked = [i for i, col in enumerate(cols) if any(col)]
    if not inked:
        return None
    return inked[0], inked[-1]


def embolden(grid):
    """Doubles every vertical stroke one pixel to the right. Where two
    strokes stand one pixel apart (m, w, M ...) a blank column is put in
    first, so that they do not run together."""
    w = len(grid[0]) if grid else 0
    gaps = set()
    for row in grid:
        for c in range(1, w - 1):
            if row[c - 1] and not row[c] and row[c + 1]:
                gaps.add(c)
    wide = []
    for row in grid:
        out = []
        for c in range(w):
            out.append(row[c])
            if c in gaps:
                out.append(0)
        wide.append(out + [0])
    for row in wide:
        for x in range(len(row) - 1, 0, -1):
            row[x] |= row[x - 1]
    return wide


def parse_ranges(text):
    ranges = []
    for part in text.split(","):
        lo, _, hi = part.partition("-")
        lo = int(lo, 0)
        hi = int(hi, 0) if hi else lo
        if hi < lo or hi > 0xffff:
            raise ValueError("bad range " + part)
        ranges.append((lo, hi))
    return ranges


def build(font, args):
    ranges = parse_ranges(args.ranges)
    cell_width = max((g.width for g in font.glyphs.values()), default=0)
    grids = {}
    for lo, hi in ranges:
        for code in range(lo, hi + 1):
            g = font.glyphs.get(code)
            grid = cell(font, g, cell_width) if g else None
            if grid is not None:
                grid = grid[args.crop_top:len(grid) - args.crop_bottom]
                if args.bold:
                    grid = embolden(grid)
            grids[code] = grid
    height = font.ascent + font.descent - args.crop_top - args.crop_bottom
    if not 1 <= height <= 255:
        raise ValueError("glyph height %d out of range" % height)

    blank_width = args.space if args.space is not None else max(1, cell_width // 2)
    digit_span = None
    if args.proportional:
        spans = [ink_span(columns(grids[c])) for c in range(ord("0"), ord("9") + 1)
                 if grids.get(c) is not None]
        spans = [s for s in spans if s]
        if spans:
            digit_span = (min(s[0] for s in spans), max(s[1] for s in spans))

    glyph_cols = {}
    for code, grid in grids.items():
        if grid is None:
            # Missing in the source font: an empty glyph of the blank width.
            glyph_cols[code] = [[0] * height for _ in range(blank_width)]
            continue
        cols = columns(grid)
        if args.proportional:
            span = ink_span(cols)
            if ord("0") <= code <= ord("9") and digit_span:
                span = digit_span
            if span is None:
                cols = [[0] * height for _ in range(blank_width)]
            else:
                cols = cols[span[0]:span[1] + 1]
        glyph_cols[code] = cols

    B = (height - 1) // 8 + 1
    data = bytearray()
    offsets = []
    nglyphs = sum(hi - lo + 1 for lo, hi in ranges)
    header_len = 1 + 4 * (len(ranges) + 1) + 3 * (nglyphs + 1)
    for lo, hi in ranges:
        for code in range(lo, hi + 1):
            offsets.append(header_len + len(data))
            for col in glyph_cols[code]:
                for j in range(B):
                    byte = 0
                    for bit in range(8):
                        r = 8 * j + bit
                        if r < height and col[r]:
                            byte |= 1 << bit
                    data.append(byte)
            if len(glyph_cols[code]) * B > 80:
                raise ValueError("glyph U+%04X is wider than the firmware's 80-byte buffer" % code)
    offsets.append(header_len + len(data))
    out = bytearray([height])
    for lo, hi in ranges + [(0, 0)]:
        out += struct.pack("<HH", lo, hi)
    for off in offsets:
        if off >= 1 << 24:
            raise ValueError("font too large")
        out += struct.pack("<I", off)[:3]
    out += data
    return out, height, glyph_cols


def preview(text, height, glyph_cols):
    lines = [""] * height
    for ch in text:
        cols = glyph_cols.get(ord(ch), glyph_cols.get(32, []))
        for r in range(height):
            lines[r] += "".join("#" if col[r] else "." for col in cols) + " "
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("source", help="PCF (.pcf or .pcf.gz) or BDF font")
    ap.add_argument("-o", "--output", help="font file to write")
    ap.add_argument("--ranges", default="32-126,160-255",
                    help="code point ranges, e.g. 32-126,160-255 (at most 20)")
    ap.add_argument("--proportional", action="store_true",
                    help="drop blank columns around each glyph (digits keep one width)")
    ap.add_argument("--space", type=int, help="width of blank glyphs such as the space")
    ap.add_argument("--crop-top", type=int, default=0, help="rows to drop above the cell")
    ap.add_argument("--crop-bottom", type=int, default=0, help="rows to drop below the cell")
    ap.add_argument("--bold", action="store_true", help="embolden by doubling each column")
    ap.add_argument("--glyphs-from", action="append", default=[], metavar="FONT=CHARS",
                    help="take these characters from another font (aligned on the baseline)")
    ap.add_argument("--preview", help="print this text with the converted glyphs")
    args = ap.parse_args()
    if len(parse_ranges(args.ranges)) > 20:
        ap.error("at most 20 ranges fit the firmware's range table")
    font = load_font(args.source)
    for spec in args.glyphs_from:
        path, _, chars = spec.partition("=")
        other = load_font(path)
        for ch in chars:
            if ord(ch) in other.glyphs:
                font.glyphs[ord(ch)] = other.glyphs[ord(ch)]
    out, height, glyph_cols = build(font, args)
    if args.output:
        with open(args.output, "wb") as f:
            f.write(out)
    if args.preview is not None:
        print(preview(args.preview, height, glyph_cols))
    if not args.output and args.preview is None:
        sys.stdout.buffer.write(out)


if __name__ == "__main__":
    main()
