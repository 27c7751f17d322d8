#!/bin/sh
# Regenerates the shipped font files filesystem/ruzu7z/media/*.fon from the
# public-domain X11 "misc-fixed" bitmap fonts of Debian's xfonts-base
# package (apt-get install xfonts-base).
set -e
cd "$(dirname "$0")/.."
SRC=${XFONTS:-/usr/share/fonts/X11/misc}
OUT=filesystem/ruzu7z/media
mkdir -p $OUT
R=32-126,160-255   # ASCII and Latin-1
mk() { python3 tools/mkfont.py "$@"; }
mk "$SRC/4x6.pcf.gz"   -o $OUT/tiny.fon   --ranges $R --proportional --space 2
mk "$SRC/5x7.pcf.gz"   -o $OUT/small.fon  --ranges $R --proportional --space 2
# 5x8 with the compact full stop, comma and colons of 5x7.
mk "$SRC/5x8.pcf.gz"   -o $OUT/normal.fon --ranges $R --proportional --space 2 \
   --glyphs-from "$SRC/5x7.pcf.gz=.,:;"
mk "$SRC/8x13B.pcf.gz" -o $OUT/bold.fon   --ranges $R --proportional --space 3
# 6x13 bold with the thin colon and full stop of 6x13, so that times fit
# the main page's 48-pixel boxes.
mk "$SRC/6x13B.pcf.gz" -o $OUT/big.fon    --ranges $R --proportional --space 3 \
   --glyphs-from "$SRC/6x13.pcf.gz=.:"
