#!/usr/bin/env python3
"""Writes the seed corpora of the model and settings fuzz targets from the
shipped files: each file cut into pieces of whole sections (comments left
out), a few hundred bytes each. Small seeds keep the fuzzer's inputs small,
so each run is quick and a test run covers many inputs; the fuzzer joins
pieces into bigger files by itself.

    python3 tests/fuzz/make_seeds.py      (from the top of the repository)
"""
import glob
import os
import re

ROOT = 'filesystem/ruzu7z'
TARGETS = {
    'model': ['models/*.ini', 'template/*.ini', 'layout/*.ini'],
    'settings': ['tx.ini', 'hardware.ini', 'media/sound.ini', 'media/voice.ini', 'media/config.ini'],
}
PIECE = 300  # bytes a piece grows to before the next one starts


def sections(text):
    """The file's lines without comments, grouped: the lines before the
    first section header, then one group per section."""
    groups = [[]]
    for line in text.splitlines():
        if not line.strip() or line.lstrip().startswith(';'):
            continue
        if re.match(r'\s*\[', line):
            groups.append([])
        groups[-1].append(line)
    return [g for g in groups if g]


def blocks(group):
    """A section as one block, or a long one as several, each with the
    section's header line."""
    head, lines = (group[0], group[1:]) if group[0].lstrip().startswith('[') else ('', group)
    out, cur = [], ''
    for line in lines:
        if cur and len(cur) + len(line) > PIECE:
            out.append(cur)
            cur = ''
        if not cur and head:
            cur = head + '\n'
        cur += line + '\n'
    return out + [cur or head + '\n']


def pieces(text):
    out, cur = [], ''
    for g in sections(text):
        for block in blocks(g):
            if cur and len(cur) + len(block) > PIECE:
                out.append(cur)
                cur = ''
            cur += block
    if cur:
        out.append(cur)
    return out


def main():
    for target, patterns in TARGETS.items():
        outdir = os.path.join('tests/fuzz/corpus', target)
        os.makedirs(outdir, exist_ok=True)
        for old in glob.glob(os.path.join(outdir, '*')):
            os.remove(old)
        for pattern in patterns:
            for path in sorted(glob.glob(os.path.join(ROOT, pattern))):
                rel = os.path.relpath(path, ROOT).replace('/', '-')[:-len('.ini')]
                with open(path, encoding='latin-1') as f:
                    text = f.read()
                for i, p in enumerate(pieces(text)):
                    name = os.path.join(outdir, '%s-%02d.ini' % (rel, i))
                    with open(name, 'w', encoding='latin-1') as f:
                        f.write(p)


if __name__ == '__main__':
    main()
