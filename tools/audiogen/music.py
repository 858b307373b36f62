"""The three music tracks, written out as notes and rendered with the instruments.

Each track is a loop: notes and reverb that run past the end are folded back onto the
start, so the last bar flows into the first without a seam.
"""
import numpy as np

import instruments as ins
from dsp import SR, convolve, filt, hp, lp, n_of, normalise, pan, peak, place, reverb_ir, soft_clip


def mel(text):
    """'D5:1.5 E5:.5 r:1 A5' -> [(hz or None, beats)]; a token without ':' lasts one beat."""
    out = []
    for tok in text.split():
        name, _, beats = tok.partition(":")
        out.append((None if name == "r" else ins.hz(name), float(beats) if beats else 1.0))
    return out


class Score:
    """A stereo loop of `bars` bars, with room after the end for ringing notes."""

    def __init__(self, bpm, beats_per_bar, bars, rng, tail=6.0):
        self.bpm, self.bpb, self.bars, self.rng = bpm, beats_per_bar, bars, rng
        self.length = bars * beats_per_bar * 60.0 / bpm
        self.buf = np.zeros((2, n_of(self.length + tail)))

    def at(self, beat):
        return beat * 60.0 / self.bpm

    def beats(self, b):
        return b * 60.0 / self.bpm

    def add(self, sig, beat, p=0.0, gain=1.0, jitter=0.008):
        t = self.at(beat) + self.rng.uniform(-jitter, jitter)
        start = max(0, n_of(t)) if t > 0 else 0
        place(self.buf, pan(sig * gain, p), start)

    def line(self, notes, beat, play, p=0.0, gain=1.0, legato=1.0):
        """Play a melody from `beat`; play(freq, seconds) makes one note."""
        for f, b in notes:
            if f is not None:
                self.add(play(f, self.beats(b) * legato), beat, p, gain * self.rng.uniform(0.9, 1.05))
            beat += b
        return beat

    def loop(self, ir, wet=0.25):
        """Fold the tail onto the start, add the room and fold again: a seamless loop."""
        n = n_of(self.length)
        dry = self.buf[:, :n].copy()
        rest = self.buf[:, n:]
        for i in range(0, rest.shape[1], n):
            seg = rest[:, i:i + n]
            dry[:, :seg.shape[1]] += seg
        y = convolve(dry, ir) * wet
        out = dry.copy()
        for i in range(0, y.shape[1], n):
            seg = y[:, i:i + n]
            out[:, :seg.shape[1]] += seg
        return out


def master(x, rms_db=-17.0):
    x = filt(x, lambda f: hp(f, 35, 2))
    x = x * (10 ** (rms_db / 20.0) / (np.sqrt(np.mean(x ** 2)) + 1e-12))
    return normalise(soft_clip(x, 0.95), -1.0) if np.max(np.abs(x)) > 0.95 else x


def chord_tones(root, quality, octave_shift=0):
    thirds = {"m": 3, "M": 4}[quality]
    r = ins.hz(root) * 2 ** octave_shift
    return [r, r * 2 ** (7 / 12), r * 2, r * 2 ** ((12 + thirds) / 12), r * 2 ** (19 / 12), r * 4]


def harp(rng, decay=2.2, bright=0.5):
    return lambda f, d: ins.pluck(f, max(d, 0.4) + decay, rng, bright=bright, decay=decay, pos=0.2, course=False)


def lute(rng, decay=0.9):
    return lambda f, d: ins.pluck(f, max(d, 0.3) + 0.6, rng, bright=0.65, decay=decay, pos=0.13, course=True)


def arpeggiate(s, chords, bar0, play, pattern, step, p=0.0, gain=1.0, oct_=0):
    """Broken chords: for each bar, chord tones in `pattern` order, one every `step` beats."""
    for i, (root, q) in enumerate(chords):
        tones = chord_tones(root, q, oct_)
        for j, k in enumerate(pattern):
            s.add(play(tones[k], s.beats(step * 2)), (bar0 + i) * s.bpb + j * step, p,
                  gain * (1.0 if j == 0 else 0.8) * s.rng.uniform(0.85, 1.0))


def drone(s, rng, notes, bar0, bars, gain=0.1, p=0.0):
    d = s.beats(bars * s.bpb)
    for f in notes:
        s.add(ins.reed_drone(f, d, rng, release=1.2), bar0 * s.bpb, p, gain, jitter=0.0)


# --- music_title: a stately air in D dorian -------------------------------------

TITLE_CHORDS = [("D3", "m"), ("C3", "M"), ("D3", "m"), ("G2", "M"), ("F2", "M"), ("C3", "M"), ("A2", "m"),
                ("D3", "m")]
TITLE_AIR = mel("D5:1.5 E5:.5 F5 A5  G5:1.5 F5:.5 E5 C5  D5 F5 A5:1.5 G5:.5  B5:2 A5 G5 "
                "A5:1.5 G5:.5 F5 C6  E5:1.5 D5:.5 C5 E5  A4 C5 E5 D5:.5 C5:.5  D5:4")
TITLE_AIR2 = mel("A5:1.5 G5:.5 F5 E5  G5:1.5 E5:.5 C5:2  F5 E5 D5 A5  B5:1.5 C6:.5 D6:2 "
                 "C6:1.5 A5:.5 F5 A5  G5:.5 F5:.5 E5 C5:2  E5 D5 C5 E5  D5:4")
TITLE_HORN = mel("D4:2 A4:2  G4:2 E4 C4  F4 E4 D4:2  B3:2 D4:2  C4 F4 A4:2  G4:2 E4:2  A3 C4 E4 D4  D4:4")


def music_title(rng):
    s = Score(84, 4, 32, rng)
    h, fl = harp(rng), (lambda f, d: ins.flute(f, d, rng, vel=1.0))
    hn = lambda f, d: ins.brass(f, d, rng, bright=0.6, release=0.3, scoop=25)
    for sec in range(4):
        arpeggiate(s, TITLE_CHORDS, sec * 8, h, [0, 1, 2, 3, 4, 3, 2, 1], 0.5, p=-0.25,
                   gain=0.32 if sec == 0 else 0.26)
    drone(s, rng, [ins.hz("D2"), ins.hz("A2")], 0, 32, gain=0.05)
    s.line(TITLE_AIR, 8 * 4, fl, p=0.2, gain=0.3, legato=0.95)
    s.line(TITLE_HORN, 16 * 4, hn, p=0.1, gain=0.32, legato=0.92)
    s.line(TITLE_AIR2, 16 * 4, fl, p=0.3, gain=0.16, legato=0.95)
    s.line(TITLE_AIR2, 24 * 4, fl, p=0.2, gain=0.3, legato=0.95)
    s.line(mel("D4:8 C4:8 A3:8 D4:8"), 24 * 4, hn, p=-0.1, gain=0.14, legato=0.97)
    for bar in range(8, 32):  # frame drum
        for b, v, f0 in [(0, 1.0, 95), (1.5, 0.35, 140), (2, 0.6, 110), (3.5, 0.35, 140)]:
            s.add(ins.drum(rng, f0=f0, dur=0.7, decay=0.18, slap=0.3), bar * 4 + b, 0.0, 0.22 * v)
    for bar in (16, 20, 24, 28):
        s.add(ins.bell(ins.hz("D5"), 5.0, rng, decay=2.5), bar * 4, 0.35, 0.09)
    return master(s.loop(reverb_ir(rng, 3.0, 2.4, 1.2, predelay=0.025), 0.3))


# --- music_map: a pastoral suite in G mixolydian and E dorian, three beats to the bar --
# Long enough (144 bars, four and a half minutes) that an hour on the map hears it a dozen times, not forty:
# the round of the first part, an interlude in E, tunes of its own for fiddle and flute, and a return.

MAP_CHORDS = [("G2", "M"), ("F2", "M"), ("C3", "M"), ("G2", "M"), ("E2", "m"), ("A2", "m"), ("F2", "M"),
              ("G2", "M")]
MAP_CHORDS2 = [("E2", "m"), ("D2", "M"), ("C3", "M"), ("D2", "M"), ("E2", "m"), ("G2", "M"), ("A2", "m"),
               ("D2", "M")]
MAP_A = mel("D5 G5 A5  C6:1.5 A5:.5 F5  G5 E5 C5  D5:3  E5 G5 B5  A5:1.5 G5:.5 E5  F5 A5 C6:.5 A5:.5  G5:3")
MAP_B = mel("B5 A5 G5  A5 F5 C5  E5:1.5 F5:.5 G5  D5:2 B4  E5 D5 B4  C5 E5 A5  G5 F5 D5  G5:3")
MAP_C = mel("E5 G5 A5  B5:1.5 A5:.5 G5  F#5 E5 D5  E5:3  G5 A5 B5  D6:1.5 B5:.5 A5  G5 E5 F#5  D5:3")
MAP_D = mel("B5:2 A5  G5:2 E5  D5 E5 G5  A5:3  B5 D6 B5  A5:1.5 G5:.5 E5  D5 B4 D5  E5:3")


def low(notes):
    return [(f / 2 if f else None, b) for f, b in notes]


def music_map(rng):
    s = Score(96, 3, 144, rng)
    lu, h = lute(rng), harp(rng, decay=2.0, bright=0.45)
    fl = lambda f, d: ins.flute(f, d, rng, vel=1.0, vib=4.8)
    fd = lambda f, d: ins.fiddle(f, d, rng, vel=0.8)
    # The round: lute throughout, flute and harp taking the tunes in turn.
    for sec in range(6):
        arpeggiate(s, MAP_CHORDS, sec * 8, lu, [0, 2, 3, 1, 4, 2], 0.5, p=-0.3, gain=0.3)
    drone(s, rng, [ins.hz("G2"), ins.hz("D3")], 0, 48, gain=0.04, p=0.1)
    s.line(MAP_A, 8 * 3, fl, p=0.25, gain=0.28)
    s.line(MAP_B, 16 * 3, fl, p=0.25, gain=0.28)
    s.line(low(MAP_A), 24 * 3, h, p=0.15, gain=0.34)
    s.line(mel("r:3 G5:3 F5:3 E5:3 D5:3 B4:3 C5:3 D5:3"), 24 * 3, fl, p=0.35, gain=0.14)
    s.line(MAP_A, 32 * 3, fl, p=0.25, gain=0.28)
    s.line(low(MAP_B), 40 * 3, h, p=0.15, gain=0.3)
    s.line(mel("B4:6 C5:3 B4:3 G4:3 A4:3 A4:3 G4:3"), 40 * 3, fl, p=0.3, gain=0.12)
    # The interlude in E: harp alone over a drone, then the fiddle's tune and the flute's.
    arpeggiate(s, MAP_CHORDS2, 48, h, [0, 1, 2, 3, 2, 1], 0.5, p=-0.2, gain=0.3)
    drone(s, rng, [ins.hz("E2"), ins.hz("B2")], 48, 48, gain=0.035, p=-0.1)
    for sec in range(1, 6):
        arpeggiate(s, MAP_CHORDS2, 48 + sec * 8, lu, [0, 2, 1, 3, 2, 4], 0.5, p=-0.3, gain=0.28)
    s.line(MAP_C, 56 * 3, fd, p=0.2, gain=0.22, legato=0.95)
    s.line(MAP_D, 64 * 3, fl, p=0.25, gain=0.28)
    s.line(low(MAP_C), 72 * 3, h, p=0.15, gain=0.34)
    s.line(mel("r:3 B5:3 A5:3 G5:3 F#5:3 E5:3 D5:3 E5:3"), 72 * 3, fl, p=0.35, gain=0.13)
    s.line(MAP_C, 88 * 3, fl, p=0.25, gain=0.26)
    s.line(low(MAP_D), 88 * 3, fd, p=-0.15, gain=0.14, legato=0.95)
    # The return to G: the round again, its tunes passed between fiddle, harp and flute.
    for sec in range(6):
        arpeggiate(s, MAP_CHORDS, 96 + sec * 8, lu, [0, 2, 3, 1, 4, 2], 0.5, p=-0.3, gain=0.3)
    drone(s, rng, [ins.hz("G2"), ins.hz("D3")], 96, 48, gain=0.04, p=0.1)
    s.line(MAP_B, 96 * 3, fd, p=0.2, gain=0.22, legato=0.95)
    s.line(MAP_A, 104 * 3, fd, p=0.2, gain=0.22, legato=0.95)
    s.line(low(MAP_B), 112 * 3, h, p=0.15, gain=0.34)
    s.line(MAP_A, 120 * 3, fl, p=0.25, gain=0.28)
    s.line(low(MAP_A), 120 * 3, h, p=0.1, gain=0.2)
    s.line(MAP_B, 128 * 3, fl, p=0.25, gain=0.26)
    s.line(mel("B4:6 C5:3 B4:3 G4:3 A4:3 A4:3 G4:3"), 136 * 3, fl, p=0.3, gain=0.12)
    for bar in list(range(16, 48)) + list(range(56, 80)) + list(range(88, 144)):
        # A tabor on the down beat, lighter echoes; quiet in the interlude's first and fifth parts.
        if (40 <= bar < 48 or bar >= 136) and bar % 2:
            continue
        s.add(ins.drum(rng, f0=120, dur=0.6, decay=0.15, slap=0.3, snare=0.2), bar * 3, 0.0, 0.16)
        s.add(ins.drum(rng, f0=170, dur=0.4, decay=0.08, slap=0.3), bar * 3 + 2, 0.0, 0.07)
    return master(s.loop(reverb_ir(rng, 2.6, 1.9, 0.9, predelay=0.02), 0.26), rms_db=-18.0)


# --- music_battle: war drums and horns in A minor -------------------------------

BATTLE_CHORDS = [("A2", "m"), ("A2", "m"), ("G2", "M"), ("A2", "m"), ("F2", "M"), ("G2", "M"), ("E2", "m"),
                 ("A2", "m")]
BATTLE_CHORDS2 = [("A2", "m"), ("F2", "M"), ("C3", "M"), ("G2", "M"), ("A2", "m"), ("F2", "M"), ("E2", "M"),
                  ("E2", "M")]
BATTLE_HORN = mel("A4:1.5 A4:.5 C5 E5  D5 C5 B4 A4  G4:1.5 A4:.5 B4 D5  C5:2 A4:2 "
                  "F4 A4 C5 F5  E5:1.5 D5:.5 B4 G4  B4 C5 D5 E5  A4:4")
BATTLE_HORN2 = mel("E5:2 E5 D5:.5 C5:.5  F5:2 E5 C5  G5:1.5 F5:.5 E5 C5  D5:2 B4:2 "
                   "C5 E5 A5:1.5 G5:.5  F5 E5 D5 C5  B4 C5 D5 G#4  E4:2 B4:2")


def war_drums(s, rng, bar0, bars, full=True):
    for bar in range(bar0, bar0 + bars):
        b0 = bar * 4
        for b, v in [(0, 1.0), (1.5, 0.5), (2, 0.85), (2.75, 0.4), (3, 0.7)] if full else [(0, 1.0), (2, 0.8)]:
            s.add(ins.drum(rng, f0=52, dur=1.0, decay=0.32, sweep=0.5, slap=0.5, tone=1.3), b0 + b, -0.1, 0.5 * v)
        if full:
            for k in range(8):
                s.add(ins.drum(rng, f0=180, dur=0.3, decay=0.06, slap=0.4, snare=0.6), b0 + k * 0.5, 0.3,
                      (0.16 if k % 2 else 0.22))


def music_battle(rng):
    s = Score(132, 4, 40, rng)
    lu = lambda f, d: ins.pluck(f, 0.7, rng, bright=0.8, decay=0.35, pos=0.12, course=True)
    hn = lambda f, d: ins.brass(f, d, rng, bright=0.9, release=0.2, scoop=40)
    fd = lambda f, d: ins.fiddle(f, d, rng)
    # The drums run whole through the seam: the roll at the end leads into full drums at the start.
    war_drums(s, rng, 0, 40)
    for bar in range(36, 40):  # a roll into the loop, rising to the weight of its first down beat
        for k in range(16):
            s.add(ins.drum(rng, f0=170, dur=0.3, decay=0.05, slap=0.4, snare=0.7), bar * 4 + k * 0.25, 0.3,
                  0.1 + 0.25 * ((bar - 36) * 16 + k) / 64)
    drone(s, rng, [ins.hz("A1"), ins.hz("E2")], 0, 40, gain=0.07)
    ost = [0, 0, 2, 0, 1, 0, 3, 2]
    for sec, chords in ((4, BATTLE_CHORDS), (12, BATTLE_CHORDS), (20, BATTLE_CHORDS2), (28, BATTLE_CHORDS2)):
        arpeggiate(s, chords, sec, lu, ost, 0.5, p=-0.35, gain=0.3)
    s.line(BATTLE_HORN, 12 * 4, hn, p=0.15, gain=0.34, legato=0.9)
    s.line([(f / 2 if f else None, b) for f, b in BATTLE_HORN], 12 * 4, hn, p=-0.15, gain=0.16, legato=0.9)
    s.line(BATTLE_HORN2, 20 * 4, fd, p=0.25, gain=0.2, legato=0.95)
    s.line(BATTLE_HORN2, 28 * 4, hn, p=0.15, gain=0.34, legato=0.9)
    s.line([(f / 2 if f else None, b) for f, b in BATTLE_HORN2], 28 * 4, fd, p=-0.2, gain=0.15)
    for bar in range(20, 28):  # brass stabs on the chords
        root, q = BATTLE_CHORDS2[bar - 20]
        tones = chord_tones(root, q, 1)
        for t in tones[:3]:
            s.add(ins.brass(t, s.beats(0.6), rng, bright=0.7, release=0.1), bar * 4, 0.0, 0.07)
    return master(s.loop(reverb_ir(rng, 2.2, 1.6, 0.7, predelay=0.02), 0.22), rms_db=-16.0)


TRACKS = {"music_title": music_title, "music_map": music_map, "music_battle": music_battle}
