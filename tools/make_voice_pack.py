#!/usr/bin/env python3
"""Makes the voice pack: one MP3 file per message of media/voice.ini.

Each message's label is spoken with espeak-ng, encoded with lame (mono,
16 kHz, 16 kbit/s) into <mp3-dir>/NNNN-<label>.mp3, and the message's
duration in voice.ini is set to the length of the spoken text (the silence
around it cut) plus a short pause, so that queued announcements follow each
other closely.

Usage:
    tools/make_voice_pack.py [--ini filesystem/ruzu7z/media/voice.ini]
                             [--out mp3] [--voice en-us] [--speed 165]

Only the Debian packages espeak-ng and lame are needed. A message whose
label should be spoken differently from how it is shown can carry a
"say" text in a comment line just above it: "; say: <text>".
Replace the pack with recordings of your own by putting files named
NNNN-anything.mp3 into the mp3 folder and setting the durations in
voice.ini by hand (or with --durations-only, which measures existing MP3
files with no speech synthesis).
"""
import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile
import wave

PAUSE_MS = 150


def parse_ini(path):
    """Lines of the file and, per message line, (line index, section, key,
    label, say text)."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    entries = []
    section = ""
    say = None
    for i, line in enumerate(lines):
        s = line.strip()
        m = re.match(r"^;\s*say:\s*(.*)$", s)
        if m:
            say = m.group(1).strip()
            continue
        if not s or s.startswith(";") or s.startswith("#"):
            continue
        if s.startswith("["):
            section = s.strip("[]").strip().lower()
            say = None
            continue
        if "=" not in s:
            continue
        key, value = [x.strip() for x in s.split("=", 1)]
        fields = [x for x in value.split(",") if x != ""]
        label = fields[0].strip() if fields else ""
        if label:
            entries.append((i, section, key, label, say or label))
        say = None
    return lines, entries


def file_name(number, label):
    slug = re.sub(r"[^a-z0-9]+", "-", label.lower()).strip("-")[:24]
    return "%04d-%s.mp3" % (number, slug or "msg")


def trim_wav(path, threshold=400, keep_ms=30):
    """Cuts the silence espeak-ng leaves before and after the speech;
    returns the length that remains in ms."""
    with wave.open(path, "rb") as w:
        params = w.getparams()
        frames = w.readframes(w.getnframes())
    if params.sampwidth != 2 or params.nchannels != 1:
        return params.nframes * 1000 // params.framerate
    count = len(frames) // 2
    samples = struct.unpack("<%dh" % count, frames)
    loud = [i for i, v in enumerate(samples) if abs(v) >= threshold]
    if loud:
        keep = params.framerate * keep_ms // 1000
        start = max(loud[0] - keep, 0)
        end = min(loud[-1] + keep, count)
        samples = samples[start:end]
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(params.framerate)
        w.writeframes(struct.pack("<%dh" % len(samples), *samples))
    return len(samples) * 1000 // params.framerate


def mp3_ms(path):
    """Length of an MP3 file from its frame headers (MPEG 1/2/2.5 layer III)."""
    rates = {3: [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
             2: [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160]}
    freqs = {3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000]}
    data = open(path, "rb").read()
    pos = 0
    if data[:3] == b"ID3" and len(data) > 10:
        size = 0
        for b in data[6:10]:
            size = (size << 7) | (b & 0x7F)
        pos = 10 + size
    samples = 0
    rate = 0
    while pos + 4 <= len(data):
        h = struct.unpack(">I", data[pos:pos + 4])[0]
        if (h >> 21) & 0x7FF != 0x7FF:
            pos += 1
            continue
        ver = (h >> 19) & 3
        layer = (h >> 17) & 3
        bri = (h >> 12) & 15
        fri = (h >> 10) & 3
        pad = (h >> 9) & 1
        if ver == 1 or layer != 1 or bri in (0, 15) or fri == 3:
            pos += 1
            continue
        rate = freqs[ver][fri]
        kbps = rates[3 if ver == 3 else 2][bri]
        spf = 1152 if ver == 3 else 576
        size = (spf // 8) * kbps * 1000 // rate + pad
        samples += spf
        pos += max(size, 1)
    return samples * 1000 // rate if rate else 0


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap.add_argument("--ini", default=os.path.join(root, "filesystem/ruzu7z/media/voice.ini"))
    ap.add_argument("--out", default=os.path.join(root, "mp3"))
    ap.add_argument("--voice", default="en-us")
    ap.add_argument("--speed", default="165")
    ap.add_argument("--durations-only", action="store_true",
                    help="measure the MP3 files already in --out; no synthesis")
    args = ap.parse_args()

    lines, entries = parse_ini(args.ini)
    os.makedirs(args.out, exist_ok=True)
    existing = {n[:4]: n for n in os.listdir(args.out) if n.lower().endswith(".mp3")}
    made = 0
    with tempfile.TemporaryDirectory() as tmp:
        for index, section, key, label, say in entries:
            if not key.isdigit():
                print("skipping key %r: not a message number" % key, file=sys.stderr)
                continue
            number = int(key)
            if args.durations_only:
                name = existing.get("%04d" % number)
                if not name:
                    print("no mp3 for message %d" % number, file=sys.stderr)
                    continue
                ms = mp3_ms(os.path.join(args.out, name))
            else:
                old = existing.get("%04d" % number)
                if old:
                    os.remove(os.path.join(args.out, old))
                name = file_name(number, label)
                wav = os.path.join(tmp, "msg.wav")
                run(["espeak-ng", "-v", args.voice, "-s", args.speed, "-w", wav, "--", say])
                ms = trim_wav(wav)
                run(["lame", "--quiet", "-m", "m", "--resample", "16", "-b", "16",
                     "--noreplaygain", wav, os.path.join(args.out, name)])
                made += 1
            duration = ms + PAUSE_MS
            lines[index] = "%s=%s,%d" % (key, label, duration)
    with open(args.ini, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print("%d messages, %d MP3 files made in %s" % (len(entries), made, args.out))


if __name__ == "__main__":
    main()
