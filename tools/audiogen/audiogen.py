#!/usr/bin/python3
"""Builds every sound effect and music track of the game from code into audio/.

Run by hand from the repository root:  /usr/bin/python3 tools/audiogen/audiogen.py
Options: --out DIR (default audio), --only NAME[,NAME...] (effects or music_* by name),
--no-music, --no-sfx. Reruns give the same bytes: every sound draws from a generator
seeded by its own name and take.
"""
import argparse
import os
import pathlib
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import numpy as np  # noqa: E402

import music  # noqa: E402
import sfx  # noqa: E402
from dsp import SR, fade, level, rng_for, trim_tail, write_wav  # noqa: E402

OGG_QUALITY = "3"
# Effects longer than this go out as Ogg Vorbis (smaller); shorter ones as 16-bit WAV.
LONG_EFFECT = 2.0


def take_name(name, take):
    return name if take == 1 else f"{name}{take}"


def make_effect(name, take):
    takes, level_db, recipe = sfx.EFFECTS[name]
    x = recipe(rng_for("sfx", name, take), take)
    x = x - np.mean(x)
    x = trim_tail(x, floor_db=-60.0, keep=0.03)
    # Levelled by loudness, not by peak: a click and a horn at their peaks are 15 dB apart to the ear.
    return level(fade(x, 0.0008, 0.01), level_db)


def serial_of(name):
    return zlib.crc32(name.encode()) & 0x7FFFFFFF


def write_sound(out, name, x, quality):
    """name.wav or name.ogg, removing the other so the loader finds the fresh one."""
    long = x.shape[-1] > LONG_EFFECT * SR or x.ndim == 2
    path = out / (name + (".ogg" if long else ".wav"))
    other = out / (name + (".wav" if long else ".ogg"))
    if other.exists():
        other.unlink()
    if long:
        encode_ogg(path, x, name, serial_of(name), quality)
    else:
        write_wav(path, x)
    return path


def encode_ogg(path, x, title, serial, quality):
    with tempfile.TemporaryDirectory() as tmp:
        wav = pathlib.Path(tmp) / "in.wav"
        write_wav(wav, x)
        subprocess.run(["oggenc", "-Q", "-q", quality, "--serial", str(serial), "-t", title,
                        "-a", "St Corvellan's Zizuze", "-c", "LICENSE=CC0-1.0",
                        "-o", str(path), str(wav)], check=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default="audio")
    ap.add_argument("--only", default="")
    ap.add_argument("--no-music", action="store_true")
    ap.add_argument("--no-sfx", action="store_true")
    ap.add_argument("--wav-music", action="store_true", help="also write music as WAV (for listening)")
    a = ap.parse_args()
    out = pathlib.Path(a.out)
    out.mkdir(parents=True, exist_ok=True)
    only = set(filter(None, a.only.split(",")))

    if not a.no_sfx:
        for name, (takes, _, _) in sfx.EFFECTS.items():
            if only and name not in only:
                continue
            for take in range(1, takes + 1):
                t0 = time.time()
                x = make_effect(name, take)
                path = write_sound(out, take_name(name, take), x, "5")
                print(f"{path}  {len(x) / SR:5.2f} s  ({time.time() - t0:.1f} s)")

    if not a.no_music:
        for name, build in music.TRACKS.items():
            if only and name not in only:
                continue
            t0 = time.time()
            x = build(rng_for("music", name))
            if a.wav_music:
                write_wav(out / (name + ".wav"), x)
            encode_ogg(out / (name + ".ogg"), x, name, serial_of(name), OGG_QUALITY)
            print(f"{out / (name + '.ogg')}  {x.shape[-1] / SR:5.1f} s  ({time.time() - t0:.1f} s)")


if __name__ == "__main__":
    main()
