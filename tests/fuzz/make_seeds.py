#!/usr/bin/env python3
"""Writes the seed corpora of the model and settings fuzz targets from the
shipped files: each file cut into pieces of whole sections (comments left
out), a few hundred bytes each. Small seeds keep the fuzzer's inputs small,
so each run is quick and a test run covers many inputs; the fuzzer joins
pieces into bigger files by itself.

It also writes the received-packet target's seeds: for every protocol with
an RF chip, with its first options 0 and 1, at the real rate and with
millisecond counting, eight packets of the sizes its chip receives
(random bytes from a fixed seed; a CC2500 packet starts with its length).
With the emulator built (build/test/ruzu7z-emu), it writes the SPI log
target's seeds too: the start of a headless run's log for a protocol on
each chip (chip models, real-rate timing).

    python3 tests/fuzz/make_seeds.py      (from the top of the repository)
"""
import glob
import os
import random
import re
import shutil
import subprocess
import tempfile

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
    packet_seeds()
    spi_log_seeds()


# Protocol numbers by chip (the order of the protocol enumeration) and the
# packet sizes each chip's protocols receive.
CHIPS = [(range(1, 8), [16]), (range(8, 12), [16, 21, 37]), (range(12, 17), [9, 17, 20]),
         (range(17, 43), [0, 8, 16, 32])]


def packet_seeds():
    outdir = 'tests/fuzz/corpus/packets'
    os.makedirs(outdir, exist_ok=True)
    for old in glob.glob(os.path.join(outdir, '*')):
        os.remove(old)
    rnd = random.Random(1)
    for protocols, sizes in CHIPS:
        for proto in protocols:
            for opt in (0, 1):
                for flags in (1, 5):  # fixed ID; real rate or milliseconds
                    data = bytes([proto]) + bytes([opt, 0] * 4) + bytes([flags])
                    for _ in range(8):
                        n = rnd.choice(sizes)
                        body = bytes(rnd.randrange(256) for _ in range(n))
                        if sizes[0] == 9 and n:
                            body = bytes([n - 1]) + body[1:]
                        data += bytes([n, 40]) + body
                    name = os.path.join(outdir, 'p%02d-o%d-f%d' % (proto, opt, flags))
                    with open(name, 'wb') as f:
                        f.write(data)


SPI_LOG_PROTOCOLS = ['DEVO', 'Flysky', 'Frsky', 'CX10']
EMU = 'build/test/ruzu7z-emu'


def spi_log_seeds():
    if not os.path.exists(EMU):
        print('%s not built: SPI log seeds left as they are' % EMU)
        return
    outdir = 'tests/fuzz/corpus/spi_log'
    os.makedirs(outdir, exist_ok=True)
    for old in glob.glob(os.path.join(outdir, '*')):
        os.remove(old)
    for proto in SPI_LOG_PROTOCOLS:
        with tempfile.TemporaryDirectory() as tmp:
            root = os.path.join(tmp, 'fs')
            shutil.copytree(ROOT, root)
            model = os.path.join(root, 'models', 'model1.ini')
            with open(model, encoding='latin-1') as f:
                text = re.sub(r'(?m)^protocol=.*$', 'protocol=' + proto, f.read())
            with open(model, 'w', encoding='latin-1') as f:
                f.write(text)
            # Every RF module fitted.
            with open(os.path.join(root, 'hardware.ini'), 'a', encoding='latin-1') as f:
                f.write('enable-a7105=A13\nenable-cc2500=A14\n')
            script = os.path.join(tmp, 'run.txt')
            with open(script, 'w') as f:
                f.write('wait 400\n')
            log = os.path.join(tmp, 'spi.log')
            subprocess.run([EMU, '--headless', '--fs', root, '--script', script, '--radio', 'chips',
                            '--protocol-us', '--spi-log', log], check=True, stdout=subprocess.DEVNULL)
            with open(log) as f:
                lines = f.readlines()[:120]
        with open(os.path.join(outdir, proto.lower() + '.log'), 'w') as f:
            f.writelines(lines)


if __name__ == '__main__':
    main()
