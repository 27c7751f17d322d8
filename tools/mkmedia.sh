#!/bin/sh
# Regenerates every shipped display file: the fonts (from xfonts-base),
# the text-art pictures and the BMP images made from them.
#   tools/mkmedia.sh
set -e
cd "$(dirname "$0")/.."
M=filesystem/ruzu7z/media
I=filesystem/ruzu7z/modelico
mkdir -p $M $I tools/art
tools/mkfonts.sh
python3 tools/mkart.py
bmp() { python3 tools/mkbmp.py "$@"; }
bmp tools/art/splash.txt -o $M/splash.bmp
bmp tools/art/noicon.txt -o $M/noicon.bmp
for t in 0 1 2 3; do
  bmp tools/art/toggle$t.txt --sheet -o $M/toggle$t.bmp
done
for m in heli plane multi; do
  bmp tools/art/$m.txt -o $I/$m.bmp
done
