#!/usr/bin/env python3
"""Draws the shipped pictures as text art (tools/art/*.txt), which
tools/mkbmp.py turns into the BMP files under filesystem/ruzu7z.

  splash.txt     start-up picture (at most 126 x 50)
  noicon.txt     model icon placeholder, 52 x 36
  heli.txt, plane.txt, multi.txt   model type icons, 52 x 36
  toggle0..3.txt toggle icon strips, icons 8 x 11 separated by blank lines

Lettering uses the project's own font files (media/*.fon, made by
tools/mkfonts.sh), so run that first.

    python3 tools/mkart.py            # writes tools/art/*.txt
"""
import math
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
MEDIA = os.path.join(ROOT, "filesystem", "ruzu7z", "media")
ART = os.path.join(ROOT, "tools", "art")


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0] * w for _ in range(h)]

    def dot(self, x, y, v=1):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = v

    def line(self, x0, y0, x1, y1, v=1):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.dot(x0, y0, v)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def rect(self, x, y, w, h, fill=False, v=1):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                if fill or yy in (y, y + h - 1) or xx in (x, x + w - 1):
                    self.dot(xx, yy, v)

    def ellipse(self, cx, cy, rx, ry, fill=False, v=1):
        # Pixel centres inside the ellipse; the outline keeps those with a
        # neighbour outside.
        def inside(x, y):
            return ((x - cx) / (rx + 0.5)) ** 2 + ((y - cy) / (ry + 0.5)) ** 2 <= 1.0
        for y in range(int(cy - ry - 1), int(cy + ry + 2)):
            for x in range(int(cx - rx - 1), int(cx + rx + 2)):
                if not inside(x, y):
                    continue
                if fill or not all(inside(x + a, y + b) for a, b in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                    self.dot(x, y, v)

    def blit(self, other, x, y, scale=1):
        for r in range(other.h):
            for c in range(other.w):
                if other.px[r][c]:
                    for a in range(scale):
                        for b in range(scale):
                            self.dot(x + c * scale + b, y + r * scale + a)

    def text(self):
        return "\n".join("".join("#" if v else "." for v in row) for row in self.px) + "\n"


class FonFont:
    """Reader of the firmware font format (see tools/mkfont.py)."""

    def __init__(self, name):
        self.data = open(os.path.join(MEDIA, name + ".fon"), "rb").read()
        self.height = self.data[0]
        self.ranges = []
        pos = 1
        while True:
            lo, hi = struct.unpack_from("<HH", self.data, pos)
            pos += 4
            if lo == 0 and hi == 0:
                break
            self.ranges.append((lo, hi))
        self.table = pos

    def glyph(self, ch):
        k, n = 0, 0
        for lo, hi in self.ranges:
            if lo <= ord(ch) <= hi:
                k = n + ord(ch) - lo
                break
            n += hi - lo + 1
        start = int.from_bytes(self.data[self.table + 3 * k:self.table + 3 * k + 3], "little")
        end = int.from_bytes(self.data[self.table + 3 * k + 3:self.table + 3 * k + 6], "little")
        B = (self.height - 1) // 8 + 1
        cols = []
        for c in range((end - start) // B):
            col = self.data[start + c * B:start + (c + 1) * B]
            cols.append([(col[r // 8] >> (r % 8)) & 1 for r in range(self.height)])
        return cols

    def render(self, text, spacing=1):
        glyphs = [self.glyph(ch) for ch in text]
        w = sum(len(g) for g in glyphs) + spacing * max(0, len(glyphs) - 1)
        cv = Canvas(max(w, 1), self.height)
        x = 0
        for g in glyphs:
            for c, col in enumerate(g):
                for r, bit in enumerate(col):
                    if bit:
                        cv.dot(x + c, r)
            x += len(g) + spacing
        return cv

    def ink_rows(self, text):
        cv = self.render(text)
        rows = [r for r in range(cv.h) if any(cv.px[r])]
        return rows[0], rows[-1]


# ---- Pictures -------------------------------------------------------------------

def splash():
    big, bold, small = FonFont("big"), FonFont("bold"), FonFont("small")
    cv = Canvas(120, 46)
    title = big.render("Orvantile")
    top, bottom = big.ink_rows("Orvantile")
    # The title at twice its size, ink rows only.
    t = Canvas(title.w, bottom - top + 1)
    t.px = title.px[top:bottom + 1]
    cv.blit(t, (cv.w - 2 * t.w) // 2, 1, scale=2)
    y = 2 * t.h + 4
    cv.line(6, y, cv.w - 7, y)
    sub = bold.render("Ruzu 7Z")
    cv.blit(sub, (cv.w - sub.w) // 2, y + 3)
    tag = small.render("RC transmitter")
    cv.blit(tag, (cv.w - tag.w) // 2, y + 3 + bold.height + 1)
    return cv


def noicon():
    cv = Canvas(52, 36)
    cv.rect(0, 0, 52, 36)
    cv.rect(2, 2, 48, 32)
    f = FonFont("normal")
    for n, word in enumerate(("No", "icon")):
        t = f.render(word)
        cv.blit(t, (52 - t.w) // 2, 8 + n * 11)
    return cv


def heli():
    cv = Canvas(52, 36)
    cv.rect(2, 3, 40, 2, fill=True)           # main rotor
    cv.rect(20, 5, 2, 5, fill=True)           # mast
    cv.ellipse(19, 17, 10, 7, fill=True)      # cabin
    cv.ellipse(14, 15, 4, 3, fill=True, v=0)  # window
    cv.ellipse(14, 15, 4, 3)
    cv.rect(28, 15, 19, 3, fill=True)         # tail boom
    cv.rect(46, 9, 2, 10, fill=True)          # fin
    cv.ellipse(47, 14, 1, 5)                  # tail rotor disc
    cv.line(44, 11, 50, 17)
    cv.line(12, 24, 10, 29)                   # skid struts
    cv.line(25, 24, 27, 29)
    cv.rect(5, 29, 27, 2, fill=True)          # skid
    cv.dot(4, 28)
    cv.dot(3, 27)
    return cv


def plane():
    cv = Canvas(52, 36)
    cv.ellipse(26, 18, 24, 3, fill=True)      # fuselage, seen from above
    cv.rect(24, 14, 2, 9, fill=True, v=0)
    for i in range(16):                       # swept main wing
        w = 13 - i * 5 // 15
        cv.rect(18 + i // 3, 17 - i - 1, w, 1, fill=True)
        cv.rect(18 + i // 3, 19 + i + 1, w, 1, fill=True)
    for i in range(7):                        # tail plane
        cv.rect(42 + i // 2, 16 - i, 5, 1, fill=True)
        cv.rect(42 + i // 2, 20 + i, 5, 1, fill=True)
    cv.rect(1, 12, 1, 13, fill=True)          # propeller
    cv.rect(0, 17, 3, 3, fill=True)
    return cv


def multi():
    cv = Canvas(52, 36)
    cx, cy = 26, 18
    for dx, dy in ((-16, -11), (16, -11), (-16, 11), (16, 11)):
        cv.line(cx, cy, cx + dx, cy + dy)
        cv.line(cx, cy + 1, cx + dx, cy + dy + 1)
        cv.ellipse(cx + dx, cy + dy, 8, 5)    # rotor disc
        cv.ellipse(cx + dx, cy + dy, 1, 1, fill=True)
    cv.ellipse(cx, cy, 6, 4, fill=True)       # body
    cv.rect(cx - 1, cy - 3, 3, 1, fill=True, v=0)
    return cv


# ---- Toggle icons (8 x 11) -------------------------------------------------------

SYMBOLS0 = {
    # Blank frame: the "no icon" cell.
    "frame": ["########", "#......#", "#......#", "#......#", "#......#", "#......#",
              "#......#", "#......#", "#......#", "#......#", "########"],
    "lever_up": ["..##....", "..##....", "...#....", "...#....", "...#....", "...#....",
                 ".######.", "########", "##....##", "########", ".######."],
    "lever_mid": ["........", "........", "........", "...##...", "...##...", "...##...",
                  ".######.", "########", "##....##", "########", ".######."],
    "lever_down": ["........", "........", "........", "........", "........", "....##..",
                   ".######.", "########", "##.#..##", "########", ".######."],
    "off": ["........", "..####..", ".#....#.", "#......#", "#......#", "#......#",
            "#......#", "#......#", ".#....#.", "..####..", "........"],
    "on": ["........", "..####..", ".######.", "########", "########", "########",
           "########", "########", ".######.", "..####..", "........"],
    "check": ["........", "........", ".......#", "......##", ".....##.", "#...##..",
              "##.##...", ".###....", "..#.....", "........", "........"],
    "cross": ["........", "........", "##....##", ".##..##.", "..####..", "...##...",
              "..####..", ".##..##.", "##....##", "........", "........"],
    "up": ["...##...", "..####..", ".######.", "########", "...##...", "...##...",
           "...##...", "...##...", "...##...", "...##...", "........"],
    "down": ["........", "...##...", "...##...", "...##...", "...##...", "...##...",
             "...##...", "########", ".######.", "..####..", "...##..."],
    "mid": ["...#....", "..###...", ".#####..", "...#....", "........", "########",
            "........", "....#...", "..#####.", "...###..", "....#..."],
}

SYMBOLS3 = {
    "gear": ["........", "..#..#..", ".######.", ".##..##.", "##....##", ".#....#.",
             "##....##", ".##..##.", ".######.", "..#..#..", "........"],
    "light": ["..####..", ".#....#.", "#......#", "#......#", "#......#", ".#....#.",
              "..#..#..", "..####..", "..####..", "...##...", "........"],
    "speaker": [".....#..", "....##..", "...#.#.#", "####.#..", "#..#.#.#", "#..#.#..",
                "#..#.#.#", "####.#..", "...#.#.#", "....##..", ".....#.."],
    "mute": [".....#..", "....##..", "...#.#..", "####.#..", "#..#.#.#", "#..#.#.#",
             "#..#.#..", "####.#.#", "...#.#.#", "....##..", ".....#.."],
    "lock": ["..####..", ".#....#.", ".#....#.", ".#....#.", "########", "#......#",
             "#..##..#", "#..##..#", "#...#..#", "#......#", "########"],
    "unlock": ["..####..", ".#....#.", ".#......", ".#......", "########", "#......#",
               "#..##..#", "#..##..#", "#...#..#", "#......#", "########"],
    "motor": ["...##...", "...##...", "...##...", "########", "########", "...##...",
              "...##...", "...##...", "..####..", "..####..", "..####.."],
    "camera": ["........", "........", "..###...", "########", "#......#", "#..##..#",
               "#.#..#.#", "#..##..#", "#......#", "########", "........"],
}


def icon(rows):
    cv = Canvas(8, 11)
    for r, row in enumerate(rows):
        assert len(row) == 8 and len(rows) == 11, rows
        for c, ch in enumerate(row):
            cv.px[r][c] = 1 if ch == "#" else 0
    return cv


def letter_icon(font, ch):
    """A character in white on a black 8 x 11 cell."""
    cv = Canvas(8, 11)
    cv.rect(0, 0, 8, 11, fill=True)
    g = font.render(ch)
    top, bottom = font.ink_rows("0")
    x = (8 - g.w + 1) // 2
    y = (11 - (bottom - top + 1)) // 2 - top
    for r in range(g.h):
        for c in range(g.w):
            if g.px[r][c]:
                cv.dot(x + c, y + r, 0)
    return cv


def sheet(icons):
    return "\n".join(i.text() for i in icons)


def main():
    os.makedirs(ART, exist_ok=True)
    font = FonFont("small")
    pictures = {
        "splash": splash().text(),
        "noicon": noicon().text(),
        "heli": heli().text(),
        "plane": plane().text(),
        "multi": multi().text(),
        "toggle0": sheet([icon(v) for v in SYMBOLS0.values()]),
        "toggle1": sheet([letter_icon(font, ch) for ch in "0123456789"]),
        "toggle2": sheet([letter_icon(font, ch) for ch in "ABCDEFGHIJKLMNOPQRSTUVWXYZ"]),
        "toggle3": sheet([icon(v) for v in SYMBOLS3.values()]),
    }
    for name, text in pictures.items():
        with open(os.path.join(ART, name + ".txt"), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
