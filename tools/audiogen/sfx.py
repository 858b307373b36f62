"""The game's sound effects, each a recipe of a seeded generator and a take number.

Every recipe returns a mono signal; audiogen.py trims, levels and writes it.
"""
import numpy as np

import instruments as ins
from dsp import (SR, additive, bp, burst, env_ad, env_asr, filt, fit, hp, lp, modes, n_of, noise, peak, place,
                 reverb, reverb_ir, rng_for, tvfilt)

_IRS = {}


def ir(kind):
    """Shared mono impulse responses: a small room, a stone hall, open country."""
    if kind not in _IRS:
        r = rng_for("ir", kind)
        room = {"room": (0.5, 0.35, 0.18, 0.006), "hall": (2.4, 1.8, 0.9, 0.02), "field": (1.2, 0.7, 0.3, 0.03)}[kind]
        _IRS[kind] = reverb_ir(r, room[0], room[1], room[2], predelay=room[3], stereo=False)
    return _IRS[kind]


def wet(x, kind, amount):
    return reverb(x, ir(kind), amount)


def buf(dur, extra=2.5):
    """A silent buffer with room after `dur` for tails; the writer trims the silence."""
    return np.zeros(n_of(dur + extra))


# --- interface -------------------------------------------------------------------

def click(rng, take):
    f = [1900.0, 2300.0, 1650.0][take - 1]
    x = ins.wood_knock(rng, f=f, decay=0.012, dur=0.08, hardness=0.8)
    x += 0.3 * ins.wood_knock(rng, f=f * 0.42, decay=0.02, dur=0.08, hardness=0.2)
    return wet(x, "room", 0.08)


def hover(rng, take):
    f = [3100.0, 3500.0][take - 1]
    n = n_of(0.09)
    x = modes(n, [f, f * 2.1], [1.0, 0.25], [0.018, 0.01], rng, attack=0.002)
    return x


def select(rng, take):
    notes = [("A4", "E5"), ("D5", "A5")][take - 1]
    x = buf(0.9)
    for i, nm in enumerate(notes):
        place(x, ins.pluck(ins.hz(nm), 0.8, rng, bright=0.7, decay=0.5, course=False), n_of(0.07 * i))
    return wet(x, "room", 0.12)


def deny(rng, take):
    x = buf(0.45)
    fs = [(330.0, 250.0), (300.0, 220.0)][take - 1]
    for i, f in enumerate(fs):
        k = ins.wood_knock(rng, f=f, decay=0.06, dur=0.3, hardness=0.5)
        k += 0.6 * ins.drum(rng, f0=f * 0.4, dur=0.3, decay=0.05, sweep=0.1, slap=0.2)
        place(x, k, n_of(0.12 * i))
    return filt(wet(x, "room", 0.1), lambda f: lp(f, 3000, 2))


def order(rng, take):
    x = buf(0.7)
    place(x, ins.drum(rng, f0=[190.0, 175.0, 205.0][take - 1], dur=0.4, decay=0.08, slap=0.5, snare=0.5), 0)
    if take != 2:
        place(x, 0.6 * ins.drum(rng, f0=190.0, dur=0.3, decay=0.06, slap=0.4, snare=0.4), n_of(0.13))
    # a jingle of mail as the men move
    for j in range(int(rng.integers(6, 12))):
        place(x, 0.12 * ins.metal_ring(rng, f=rng.uniform(4500, 7500), decay=0.02, dur=0.1, partials=3),
              n_of(0.05 + rng.uniform(0, 0.3)))
    return wet(x, "room", 0.15)


# --- realm -----------------------------------------------------------------------

def hammer_blow(rng, metal=1.0, wood=1.0):
    x = wood * ins.wood_knock(rng, f=rng.uniform(380, 520), decay=0.05, dur=0.4, hardness=1.0)
    x += metal * 0.5 * ins.metal_ring(rng, f=rng.uniform(2400, 3400), decay=0.12, dur=0.4, partials=5, spread=2.2)
    return x


def build(rng, take):
    x = buf(1.3)
    if take == 3:  # mason's chisel on stone
        for i in range(3):
            hit = burst(rng, 0.2, 0.012, lo=1500, hi=6000) + 0.4 * ins.metal_ring(rng, 3800, 0.05, 0.2, 4)
            place(x, hit * rng.uniform(0.7, 1.0), n_of(0.27 * i + rng.uniform(0, 0.03)))
    else:
        gap = [0.3, 0.22][take - 1]
        for i in range(3 if take == 1 else 4):
            place(x, hammer_blow(rng) * (1.0 if i < 2 else 0.8), n_of(gap * i + rng.uniform(-0.02, 0.02) + 0.02))
    return wet(x, "field", 0.18)


def built(rng, take):
    x = buf(2.4)
    chord = [("D4", "F#4", "A4", "D5"), ("G4", "B4", "D5", "G5")][take - 1]
    for i, nm in enumerate(chord):
        place(x, 0.6 * ins.pluck(ins.hz(nm), 1.8, rng, bright=0.6, decay=1.2), n_of(0.06 * i))
    place(x, 0.35 * ins.bell(ins.hz(chord[-1]) * 2, 2.2, rng, kind="hand", decay=1.5), n_of(0.26))
    place(x, 0.5 * hammer_blow(rng, metal=0.6), 0)
    return wet(x, "hall", 0.2)


def train(rng, take):
    x = buf(1.1)
    # a blade drawn from its scabbard: a rising scrape that ends in a ring
    d = [0.32, 0.26, 0.4][take - 1]
    n = n_of(d)
    f0, f1 = rng.uniform(2000, 2600), rng.uniform(5000, 6500)
    scrape = tvfilt(noise(rng, n), lambda t, f: bp(f, f0 + (f1 - f0) * np.clip(t / d, 0, 1), 6)
                    + 0.5 * bp(f, 2 * (f0 + (f1 - f0) * np.clip(t / d, 0, 1)), 8))
    scrape *= env_asr(n, d * 0.5, d * 0.3)
    place(x, 0.8 * scrape / (np.max(np.abs(scrape)) + 1e-9), 0)
    place(x, 0.4 * ins.metal_ring(rng, f=rng.uniform(2600, 3200), decay=0.35, dur=0.9), n - n_of(0.02))
    # the men fall in: two stamps
    for i in range(2):
        place(x, 0.7 * ins.drum(rng, f0=90, dur=0.25, decay=0.05, slap=0.6, sweep=0.2),
              n + n_of(0.05 + 0.18 * i))
    return wet(x, "field", 0.15)


def coin(rng):
    s = rng.uniform(0.85, 1.2)
    fr = [f * s * rng.uniform(0.98, 1.02) for f in (3950, 6150, 8300, 10900, 13200)]
    return modes(n_of(0.35), fr, [1.0, 0.7, 0.5, 0.3, 0.2], [0.09, 0.06, 0.045, 0.03, 0.02], rng, attack=0.0002)


def coins(rng, take):
    x = buf(1.0)
    count = int(rng.integers(5, 10))
    at = 0.0
    for i in range(count):
        place(x, coin(rng) * rng.uniform(0.4, 1.0) * (1.0 - 0.05 * i), n_of(at))
        at += rng.uniform(0.025, 0.09) * (1 + 0.15 * i)
    # the purse lands
    place(x, 0.3 * burst(rng, 0.1, 0.02, lo=150, hi=1200), 0)
    return wet(x, "room", 0.12)


def march(rng, take):
    x = buf(1.8)
    beat = [0.34, 0.3, 0.37][take - 1]
    pattern = [(0, 1.0, 85), (1, 0.7, 95), (2, 1.0, 85), (3, 0.55, 95), (3.5, 0.55, 95)]
    for b, v, f0 in pattern:
        place(x, v * ins.drum(rng, f0=f0, dur=0.5, decay=0.16, slap=0.3, snare=0.25), n_of(b * beat))
    # the tramp of many feet
    for i in range(40):
        t = rng.uniform(0, 1.6)
        place(x, 0.12 * burst(rng, 0.12, 0.025, lo=80, hi=900), n_of(t))
    return wet(x, "field", 0.2)


def cart(rng, take):
    dur = 1.7
    x = buf(dur, 0.0)
    t = 0.0
    while t < dur - 0.2:  # iron-shod wheels over ruts
        place(x, 0.25 * rng.uniform(0.4, 1.0) * burst(rng, 0.1, 0.02, lo=60, hi=500), n_of(t))
        t += rng.uniform(0.05, 0.12)
    for c in range(int(rng.integers(2, 4))):  # the axle creaks
        d = rng.uniform(0.18, 0.3)
        n = n_of(d)
        rate = rng.uniform(180, 320) * (1 + 0.3 * np.sin(np.linspace(0, np.pi, n)))
        pulses = np.zeros(n)
        ph = np.cumsum(rate) / SR
        pulses[np.nonzero(np.diff(np.floor(ph)))[0]] = 1.0
        creak = filt(pulses, lambda f: bp(f, 900, 3) + bp(f, 1800, 4) * 0.6 + bp(f, 450, 2) * 0.5)
        creak *= env_asr(n, 0.04, 0.06)
        place(x, 0.5 * creak / (np.max(np.abs(creak)) + 1e-9), n_of(rng.uniform(0.1, dur - 0.4)))
    for h in range(4):  # the horse's hooves
        place(x, 0.45 * ins.wood_knock(rng, f=rng.uniform(500, 700), decay=0.03, dur=0.15),
              n_of(0.1 + 0.38 * h + rng.uniform(0, 0.04)))
    return wet(fade_ends(x), "field", 0.15)


def fade_ends(x, fin=0.08, fout=0.25):
    n = len(x)
    e = np.ones(n)
    a, b = n_of(fin), n_of(fout)
    e[:a] = np.linspace(0, 1, a)
    e[n - b:] = np.linspace(1, 0, b)
    return x * e


def ram(rng, take):
    x = buf(1.6)
    thud = ins.drum(rng, f0=[55.0, 62.0, 50.0][take - 1], dur=1.2, decay=0.28, sweep=0.6, slap=0.8, tone=1.3)
    place(x, thud, 0)
    place(x, 0.7 * ins.wood_knock(rng, f=rng.uniform(160, 220), decay=0.12, dur=0.6, hardness=1.5), 0)
    for s in range(int(rng.integers(5, 10))):  # splinters
        place(x, 0.25 * burst(rng, 0.06, 0.008, lo=1800, hi=7000), n_of(rng.uniform(0.01, 0.25)))
    return wet(x, "field", 0.3)


def letter(rng, take):
    x = buf(1.6)
    t = 0.0
    for i in range(int(rng.integers(4, 7))):  # parchment unfolded
        d = rng.uniform(0.04, 0.12)
        n = n_of(d)
        r = filt(noise(rng, n), lambda f: bp(f, rng.uniform(2500, 5000), 0.8)) * env_asr(n, d * 0.3, d * 0.5)
        place(x, 0.35 * r / (np.max(np.abs(r)) + 1e-9), n_of(t))
        t += d * rng.uniform(0.6, 1.2)
    notes = [("A4", "D5"), ("G4", "C5")][take - 1]
    for i, nm in enumerate(notes):
        place(x, 0.55 * ins.pluck(ins.hz(nm), 1.2, rng, bright=0.55, decay=0.8), n_of(t + 0.05 + 0.16 * i))
    return wet(x, "room", 0.2)


def horn(rng, take):
    calls = [[("G3", 0.35), ("D4", 1.1)], [("D4", 0.3), ("D4", 0.3), ("A4", 1.0)]][take - 1]
    x = buf(3.5)
    t = 0.02
    for nm, d in calls:
        place(x, ins.brass(ins.hz(nm), d, rng, bright=0.8, release=0.25, scoop=60), n_of(t))
        t += d + 0.07
    return wet(filt(x, lambda f: peak(f, 700, 1.0, 4) * lp(f, 3200, 2)), "field", 0.45)


def alarm(rng, take):
    x = buf(2.8)
    f = [880.0, 784.0][take - 1]
    for i in range(5):
        place(x, (1.0 if i % 2 == 0 else 0.8) * ins.bell(f * (1.0 if i % 2 == 0 else 1.122), 2.0, rng, decay=0.9),
              n_of(0.28 * i))
    return wet(x, "field", 0.35)


def fanfare_notes(take):
    if take == 1:
        top = [("C5", 0.16), ("C5", 0.16), ("C5", 0.16), ("G5", 0.5), ("E5", 0.25), ("G5", 0.25), ("C6", 1.1)]
        mid = [("G4", 0.48), ("E5", 0.5), ("C5", 0.5), ("E5", 1.1)]
        low = [("C4", 0.48), ("C4", 0.5), ("G4", 0.5), ("C4", 1.1)]
    else:
        top = [("G4", 0.2), ("C5", 0.2), ("E5", 0.2), ("G5", 0.6), ("F5", 0.2), ("E5", 0.2), ("F5", 0.2),
               ("G5", 1.0)]
        mid = [("E4", 0.6), ("C5", 0.6), ("A4", 0.6), ("B4", 1.0)]
        low = [("C4", 0.6), ("E4", 0.6), ("F4", 0.6), ("G3", 1.0)]
    return top, mid, low


def play_line(x, line, rng, at, vel, bright, inst="brass", gap=0.02):
    t = at
    for nm, d in line:
        if inst == "brass":
            place(x, vel * ins.brass(ins.hz(nm), max(0.05, d - gap), rng, bright=bright, release=0.12), n_of(t))
        t += d
    return t


def timpani_roll(x, rng, at, dur, f0=98.0, v=0.5):
    t = 0.0
    while t < dur:
        vv = v * (0.4 + 0.6 * t / dur)
        place(x, vv * ins.drum(rng, f0=f0, dur=0.6, decay=0.35, sweep=0.1, slap=0.1), n_of(at + t))
        t += 0.045
    place(x, v * 1.6 * ins.drum(rng, f0=f0, dur=1.2, decay=0.5, sweep=0.12, slap=0.3), n_of(at + dur))


def fanfare(rng, take):
    x = buf(4.0)
    top, mid, low = fanfare_notes(take)
    play_line(x, top, rng, 0.0, 1.0, 1.1)
    play_line(x, mid, rng, 0.0, 0.55, 0.9)
    play_line(x, low, rng, 0.0, 0.5, 0.7)
    timpani_roll(x, rng, 0.0, 0.45, f0=65.4, v=0.35)
    return wet(x, "hall", 0.3)


def quest(rng, take):
    x = buf(3.2)
    notes = ["D4", "F#4", "A4", "D5", "E5", "F#5", "A5", "D6"]
    for i, nm in enumerate(notes):
        place(x, 0.5 * ins.pluck(ins.hz(nm), 2.2, rng, bright=0.6, decay=1.5, course=False), n_of(0.075 * i))
    place(x, 0.4 * ins.bell(ins.hz("D6"), 2.6, rng, kind="hand", decay=2.0), n_of(0.62))
    place(x, 0.3 * ins.bell(ins.hz("A5"), 2.4, rng, kind="hand", decay=2.0), n_of(0.85))
    return wet(x, "hall", 0.3)


def victory(rng, take):
    x = buf(5.5)
    top = [("G4", 0.18), ("C5", 0.18), ("E5", 0.18), ("G5", 0.54), ("E5", 0.18), ("G5", 0.18),
           ("A5", 0.36), ("B5", 0.36), ("C6", 1.6)]
    mid = [("E4", 0.54), ("C5", 0.54), ("C5", 0.36), ("E5", 0.36), ("D5", 0.36), ("E5", 1.6)]
    low = [("C4", 0.54), ("E4", 0.54), ("F4", 0.36), ("F4", 0.36), ("G4", 0.36), ("C4", 1.6)]
    play_line(x, top, rng, 0.0, 1.0, 1.1)
    play_line(x, mid, rng, 0.0, 0.55, 0.9)
    play_line(x, low, rng, 0.0, 0.5, 0.7)
    for i, b in enumerate([0.0, 0.54, 1.08, 1.44, 1.8, 2.16]):
        place(x, 0.6 * ins.drum(rng, f0=70, dur=0.8, decay=0.3, slap=0.4), n_of(b))
    timpani_roll(x, rng, 1.8, 0.5, f0=65.4, v=0.4)
    cheer = ins.crowd(rng, 3.4, voices=22, swell=(0.2, 1.0))
    place(x, 0.35 * cheer / (np.max(np.abs(cheer)) + 1e-9), n_of(1.7))
    return wet(x, "hall", 0.3)


def defeat(rng, take):
    x = buf(6.0)
    line = [("D4", 0.9), ("C4", 0.45), ("A3", 0.45), ("Bb3", 0.9), ("A3", 0.6), ("F3", 0.6), ("D3", 1.8)]
    t = 0.0
    for nm, d in line:
        place(x, ins.brass(ins.hz(nm), d - 0.04, rng, bright=0.5, release=0.4, scoop=50, vib=4.0), n_of(t))
        place(x, 0.35 * ins.brass(ins.hz(nm) / 2, d - 0.04, rng, bright=0.4, release=0.4, vib=4.2), n_of(t))
        t += d
    for b in (0.0, 1.8, 3.6):
        place(x, 0.6 * ins.drum(rng, f0=58, dur=1.3, decay=0.45, sweep=0.15, slap=0.1), n_of(b))
    x = filt(x, lambda f: lp(f, 2600, 2))
    return wet(x, "hall", 0.35)


# --- battle ----------------------------------------------------------------------

def twang(rng, f=None):
    """A bowstring let go."""
    f = f or rng.uniform(95, 140)
    n = n_of(0.25)
    s = ins.pluck(f, 0.25, rng, bright=0.9, decay=0.07, pos=0.5, course=False, body=False)
    s += 0.3 * modes(n, [f * 7.3, f * 11.1], [1.0, 0.6], [0.02, 0.015], rng)
    return s + 0.3 * burst(rng, 0.25, 0.006, lo=800, hi=5000)


def whoosh(rng, dur=0.35, f_hi=3200.0, f_lo=900.0, q=1.6):
    n = n_of(dur)
    w = tvfilt(noise(rng, n), lambda t, f: bp(f, f_hi + (f_lo - f_hi) * np.clip(t / dur, 0, 1), q))
    e = np.sin(np.pi * np.clip(np.arange(n) / n, 0, 1)) ** 2
    return w * e / (np.max(np.abs(w)) + 1e-9)


def arrow(rng, take):
    x = buf(0.7)
    place(x, 0.8 * twang(rng), 0)
    place(x, 0.45 * whoosh(rng, rng.uniform(0.28, 0.45), rng.uniform(2600, 4200), rng.uniform(700, 1200)),
          n_of(0.015))
    return wet(x, "field", 0.15)


def volley(rng, take):
    x = buf(1.8)
    for i in range(int(rng.integers(14, 20))):
        at = rng.uniform(0, 0.35)
        place(x, 0.4 * twang(rng), n_of(at))
        place(x, 0.3 * whoosh(rng, rng.uniform(0.5, 0.9), rng.uniform(2500, 4000), rng.uniform(600, 1000), 1.2),
              n_of(at + 0.02))
    return wet(x, "field", 0.25)


def hit(rng, take):
    x = buf(0.5)
    kind = take % 3  # flesh, wood shield, mail
    place(x, 0.8 * burst(rng, 0.12, 0.012, lo=500, hi=[2500, 4000, 6000][kind]), 0)
    place(x, 0.7 * ins.drum(rng, f0=rng.uniform(90, 130), dur=0.25, decay=0.04, sweep=0.3, slap=0.3), 0)
    if kind == 1:
        place(x, 0.6 * ins.wood_knock(rng, f=rng.uniform(400, 650), decay=0.05, dur=0.3), 0)
        # the shaft quivers
        n = n_of(0.3)
        q = modes(n, [rng.uniform(140, 220)], [1.0], [0.06], rng) * (1 + 0.5 * np.sin(2 * np.pi * 30 * np.arange(n) / SR))
        place(x, 0.3 * q, n_of(0.005))
    if kind == 2:
        place(x, 0.35 * ins.metal_ring(rng, f=rng.uniform(3000, 4500), decay=0.06, dur=0.3, partials=5), 0)
    return wet(x, "field", 0.12)


def clash(rng, take):
    x = buf(0.6)
    if take in (3, 6):  # sword on a wooden shield
        place(x, ins.wood_knock(rng, f=rng.uniform(300, 420), decay=0.07, dur=0.5, hardness=1.2), 0)
        place(x, 0.3 * ins.metal_ring(rng, f=rng.uniform(2600, 3400), decay=0.05, dur=0.3, partials=12), 0)
    else:  # steel on steel: a hard crack, a dense cluster of high partials that dies at once, the edges grinding
        place(x, 0.9 * burst(rng, 0.03, 0.004, lo=3000, hi=14000), 0)
        place(x, 0.6 * ins.metal_ring(rng, f=rng.uniform(2700, 3500), decay=rng.uniform(0.04, 0.07), dur=0.3,
                                      partials=28, spread=3.2), 0)
        place(x, 0.45 * whoosh(rng, rng.uniform(0.07, 0.12), 9000, 5000, 3), n_of(0.004))
    if take in (4, 8):  # a longer scrape as the blades part
        place(x, 0.35 * whoosh(rng, 0.2, 7000, 3500, 4), n_of(0.03))
    place(x, 0.3 * burst(rng, 0.08, 0.012, lo=120, hi=900), 0)  # the weight behind the blow
    return wet(x, "field", 0.1)


def gallop(rng, take):
    dur = 1.7
    x = buf(dur, 0.0)
    stride = [0.42, 0.38, 0.46][take - 1]
    t = 0.0
    while t < dur - 0.3:
        for off in (0.0, 0.07, 0.16):  # three-beat gallop
            f = rng.uniform(90, 140)
            hoof = 0.7 * ins.drum(rng, f0=f, dur=0.2, decay=0.035, sweep=0.2, slap=0.6)
            hoof += 0.35 * burst(rng, 0.2, 0.02, lo=200, hi=2500)
            place(x, hoof * rng.uniform(0.6, 1.0), n_of(t + off + rng.uniform(-0.01, 0.01)))
        t += stride
    return wet(fade_ends(x, 0.05, 0.3), "field", 0.2)


def fire(rng, take):
    dur = 1.6
    n = n_of(dur)
    x = np.zeros(n)
    roar = tvfilt(noise(rng, n), lambda t, f: lp(f, 300 + 2500 * np.exp(-t / 0.3), 2) * hp(f, 60, 2))
    roar *= env_asr(n, 0.05, 0.9) * (1 + 0.3 * np.sin(2 * np.pi * rng.uniform(4, 8) * np.arange(n) / SR))
    place(x, 0.7 * roar / (np.max(np.abs(roar)) + 1e-9), 0)
    for i in range(int(rng.integers(25, 45))):  # crackle
        at = rng.uniform(0.02, dur - 0.1)
        c = burst(rng, 0.02, rng.uniform(0.001, 0.004), lo=1500, hi=9000)
        place(x, rng.uniform(0.1, 0.5) * c * (1 - at / dur), n_of(at))
    place(x, 0.5 * whoosh(rng, 0.3, 800, 2500, 1.0), 0)
    return wet(x, "field", 0.15)


def die(rng, take):
    x = buf(1.3)
    d = rng.uniform(0.45, 0.8)
    n = n_of(d)
    t = np.arange(n) / SR
    f0 = rng.uniform(105, 165) * (1.0 if take % 2 else 1.15)
    curve = f0 * (1.15 - 0.55 * (t / d) ** 1.3)
    v = ins.voice(curve, ["a", "u", "o", "ae", "e", "a"][take - 1], rng, breath=0.5)
    v *= env_asr(n, 0.03, d * 0.6)
    place(x, 0.8 * v / (np.max(np.abs(v)) + 1e-9), 0)
    fall = 0.6 * ins.drum(rng, f0=70, dur=0.4, decay=0.06, slap=0.8) + 0.3 * burst(rng, 0.4, 0.05, lo=150, hi=1500)
    place(x, fall, n_of(d * 0.6 + rng.uniform(0.05, 0.2)))
    if take in (2, 5):  # mail clatters
        for i in range(8):
            place(x, 0.12 * ins.metal_ring(rng, rng.uniform(4000, 7000), 0.02, 0.1, 3), n_of(d * 0.7 + i * 0.025))
    return wet(x, "field", 0.15)


def stone_debris(x, rng, at, dur, count, level=0.3):
    for i in range(count):
        t = at + dur * rng.uniform(0, 1) ** 1.8
        k = ins.wood_knock(rng, f=rng.uniform(500, 1600), decay=0.02, dur=0.15, hardness=1.3)
        k += 0.4 * burst(rng, 0.15, 0.012, lo=800, hi=6000)
        place(x, level * k * rng.uniform(0.3, 1.0) * (1 - (t - at) / (dur * 1.2)), n_of(t))


def boom(rng, take):
    x = buf(1.8)
    f0 = rng.uniform(42, 58)
    place(x, 1.2 * ins.drum(rng, f0=f0, dur=1.4, decay=0.3, sweep=0.9, slap=0.6, tone=1.4), 0)
    place(x, 0.5 * burst(rng, 1.0, 0.18, lo=40, hi=350), 0)
    stone_debris(x, rng, 0.03, 0.6, int(rng.integers(6, 12)), 0.25)
    return wet(x, "field", 0.3)


def breach(rng, take):
    x = buf(3.6)
    place(x, 1.2 * ins.drum(rng, f0=rng.uniform(38, 48), dur=2.0, decay=0.45, sweep=0.8, slap=0.8, tone=1.4), 0)
    rumble = burst(rng, 3.0, 0.8, lo=30, hi=400)
    place(x, 0.6 * rumble * env_asr(len(rumble), 0.1, 2.0), 0)
    stone_debris(x, rng, 0.05, 2.2, 40, 0.3)
    for i in range(3):  # timbers crack
        place(x, 0.4 * burst(rng, 0.2, 0.02, lo=1200, hi=8000), n_of(rng.uniform(0.0, 0.6)))
    return wet(x, "field", 0.35)


def catapult(rng, take):
    x = buf(2.0)
    # windlass ratchet while the arm is drawn
    for i in range(int(rng.integers(4, 7))):
        place(x, 0.25 * ins.wood_knock(rng, f=rng.uniform(900, 1200), decay=0.015, dur=0.08), n_of(0.06 * i))
    at = 0.45
    place(x, 1.0 * ins.wood_knock(rng, f=rng.uniform(120, 170), decay=0.15, dur=0.8, hardness=1.5), n_of(at))
    place(x, 0.8 * ins.drum(rng, f0=rng.uniform(60, 80), dur=0.7, decay=0.15, sweep=0.4, slap=0.6), n_of(at))
    place(x, 0.4 * whoosh(rng, 0.6, 500, 1400, 1.0), n_of(at - 0.08))
    return wet(x, "field", 0.25)


def splash(rng, take):
    dur = 2.2
    x = buf(dur)
    place(x, 0.8 * burst(rng, 0.5, 0.09, lo=300, hi=5000), 0)
    for i in range(int(rng.integers(20, 35))):  # bubbles and gouts
        d = rng.uniform(0.02, 0.06)
        n = n_of(d)
        t = np.arange(n) / SR
        f = rng.uniform(400, 1400) * (1 + 2.5 * t / d)
        b = np.sin(2 * np.pi * np.cumsum(f) / SR) * env_ad(n, 0.002, d * 0.4)
        place(x, 0.2 * b, n_of(rng.uniform(0, 0.9)))
    n = n_of(1.9)
    sizzle = filt(noise(rng, n), lambda f: hp(f, 3500, 2)) * (rng.random(n) < 0.3)
    sizzle *= env_asr(n, 0.2, 1.2)
    place(x, 0.25 * sizzle / (np.max(np.abs(sizzle)) + 1e-9), n_of(0.15))
    return wet(x, "field", 0.15)


# name: (takes, level in dBFS as loudness_db of dsp.py measures it, recipe). Every level lies within
# 6 dB of every other, the interface a little under the world, the loudest moments a little over.
EFFECTS = {
    "click": (3, -19, click),
    "hover": (2, -19, hover),
    "select": (2, -19, select),
    "deny": (2, -18, deny),
    "order": (3, -17, order),
    "build": (3, -16, build),
    "built": (2, -15, built),
    "train": (3, -16, train),
    "coins": (4, -16, coins),
    "march": (3, -16, march),
    "cart": (2, -17, cart),
    "ram": (3, -15, ram),
    "letter": (2, -16, letter),
    "horn": (2, -15, horn),
    "alarm": (2, -15, alarm),
    "fanfare": (2, -14, fanfare),
    "quest": (1, -15, quest),
    "victory": (1, -14, victory),
    "defeat": (1, -14, defeat),
    "volley": (3, -15, volley),
    "splash": (2, -16, splash),
    "clash": (8, -15, clash),
    "arrow": (6, -17, arrow),
    "hit": (6, -16, hit),
    "gallop": (3, -16, gallop),
    "fire": (3, -17, fire),
    "die": (6, -16, die),
    "breach": (3, -14, breach),
    "catapult": (3, -15, catapult),
    "boom": (4, -14, boom),
}
