"""Instruments and sound sources built from dsp: strings, pipes, horns, drums, bells, voices."""
import numpy as np

from dsp import (SR, additive, bp, burst, env_ad, env_asr, fade, filt, fit, hp, lp, modes, n_of, noise, peak)

NOTE = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def hz(name):
    """'A4' -> 440.0; sharps as '#', flats as 'b' ('Bb3', 'G#4')."""
    letter, rest = name[0], name[1:]
    semis = NOTE[letter]
    while rest and rest[0] in "#b":
        semis += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    midi = semis + 12 * (int(rest) + 1)
    return 440.0 * 2 ** ((midi - 69) / 12.0)


def pluck(f0, dur, rng, bright=0.5, decay=1.6, pos=0.17, course=True, body=True):
    """A plucked string (harp, lute): harmonics whose highs die first, struck at `pos`.

    `course` adds a second, slightly detuned string as on a lute's paired courses.
    """
    n = n_of(dur)
    t = np.arange(n) / SR
    out = np.zeros(n)
    copies = [(1.0, 1.0)] + ([(2 ** (rng.uniform(2, 5) / 1200.0), 0.7)] if course else [])
    for det, g in copies:
        for k in range(1, 40):
            fk = k * f0 * det * np.sqrt(1 + 0.00008 * k * k)
            if fk > 11000:
                break
            ak = abs(np.sin(np.pi * k * pos)) / k ** (1.6 - bright)
            tau = decay / (1.0 + 0.09 * (k - 1) ** 1.4 * (1.2 - bright))
            m = int(min(n, tau * 8 * SR))
            out[:m] += g * ak * np.exp(-t[:m] / tau) * np.sin(2 * np.pi * fk * t[:m] + rng.uniform(0, 6.28))
    out *= 1.0 - np.exp(-t / 0.0012)
    out += 0.04 * fit(burst(rng, min(dur, 0.02), 0.004, lo=1500), n)
    if body:
        out = filt(out, lambda f: peak(f, 180, 2.5, 4) * peak(f, 420, 3.0, 3) * lp(f, 6000, 1))
    return fade(out, 0.0, min(0.08, dur * 0.3))


def flute(f0, dur, rng, vel=1.0, vib=5.2, breath=0.05, release=0.12):
    """A wooden pipe (recorder, flute): near-sine tone, breath noise, a chiff at the start."""
    total = dur + release
    n = n_of(total)
    t = np.arange(n) / SR
    vdepth = 0.0045 * np.clip((t - 0.22) / 0.4, 0, 1)
    f = f0 * (1 + vdepth * np.sin(2 * np.pi * vib * t + rng.uniform(0, 6.28)))
    tone = additive(f, n, [1.0, 0.32, 0.13, 0.06, 0.03, 0.015], rng)
    hiss = filt(noise(rng, n), lambda fr: bp(fr, f0 * 2, 1.5) + 0.3 * bp(fr, f0 * 4, 2))
    chiff = filt(noise(rng, n), lambda fr: bp(fr, f0 * 3, 2)) * env_ad(n, 0.003, 0.025)
    sig = tone + breath * hiss / (np.std(hiss) + 1e-9) * 0.3 + 0.25 * chiff / (np.std(chiff[:n_of(0.05)]) + 1e-9) * 0.3
    e = env_asr(n, 0.055, release)
    return sig * e * vel


def brass(f0, dur, rng, vel=1.0, bright=1.0, release=0.18, vib=4.8, scoop=35.0):
    """A horn or trumpet: harmonics that brighten as the note swells, a lip scoop into pitch."""
    total = dur + release
    n = n_of(total)
    t = np.arange(n) / SR
    cents = -scoop * np.exp(-t / 0.035) + 6 * np.clip((t - 0.3) / 0.5, 0, 1) * np.sin(2 * np.pi * vib * t)
    cents += np.cumsum(rng.standard_normal(n)) * 0.0008
    f = f0 * 2 ** (cents / 1200.0)
    e = env_asr(n, 0.045, release) * (0.85 + 0.15 * np.exp(-t / 0.12))
    e = np.maximum(e, 0.0)

    def amp_t(k):
        return e ** (1.0 + 0.45 * (k - 1) / max(bright, 0.2)) / k ** 0.6

    sig = additive(f, n, [1.0] * 24, rng, fmax=7000.0, amp_t=amp_t)
    buzz = filt(noise(rng, n), lambda fr: bp(fr, f0 * 3, 1.2)) * e * 0.02
    sig = filt(sig + buzz, lambda fr: peak(fr, 1100, 0.9, 5) * lp(fr, 4500 * bright, 2))
    return sig * vel


def reed_drone(f0, dur, rng, release=0.6, nasal=1.0):
    """A buzzing drone (hurdy-gurdy, pipes): a bright saw through nasal formants."""
    n = n_of(dur + release)
    t = np.arange(n) / SR
    out = np.zeros(n)
    for det in (0.0, 4.0):
        f = f0 * 2 ** ((det + 3 * np.sin(2 * np.pi * 0.3 * t)) / 1200.0)
        out += additive(f, n, [1.0 / k for k in range(1, 40)], rng, fmax=6000.0)
    out = filt(out, lambda fr: peak(fr, 750, 1.8, 9 * nasal) * peak(fr, 2400, 2.5, 5 * nasal) * lp(fr, 3500, 2)
               * hp(fr, f0 * 0.8, 1))
    return out * env_asr(n, 0.5, release)


def fiddle(f0, dur, rng, vel=1.0, release=0.15):
    """A bowed string: saw with delayed vibrato, bow noise and body resonances."""
    n = n_of(dur + release)
    t = np.arange(n) / SR
    f = f0 * (1 + 0.006 * np.clip((t - 0.15) / 0.3, 0, 1) * np.sin(2 * np.pi * 5.6 * t + rng.uniform(0, 6)))
    sig = additive(f, n, [1.0 / k for k in range(1, 40)], rng, fmax=9000.0)
    bow = filt(noise(rng, n), lambda fr: hp(fr, 2000, 1) * lp(fr, 7000, 1)) * 0.03
    sig = filt(sig + bow, lambda fr: peak(fr, 280, 2, 6) * peak(fr, 2900, 2, 5) * lp(fr, 5000, 2))
    return sig * env_asr(n, 0.08, release) * vel


def drum(rng, f0=110.0, dur=0.6, decay=0.22, sweep=0.35, slap=0.35, snare=0.0, tone=1.0):
    """A skin drum: membrane modes with a falling strike pitch, the slap of the hand or beater."""
    n = n_of(dur)
    t = np.arange(n) / SR
    ratios = [1.0, 1.59, 2.14, 2.30, 2.65, 2.92, 3.16]
    amps = [1.0, 0.55, 0.38, 0.3, 0.2, 0.15, 0.1]
    out = np.zeros(n)
    bend = 1.0 + sweep * np.exp(-t / 0.025)
    for r, a, i in zip(ratios, amps, range(7)):
        ph = 2 * np.pi * np.cumsum(f0 * r * bend) / SR
        out += a * np.exp(-t / (decay / (1 + 0.45 * i))) * np.sin(ph + rng.uniform(0, 6.28))
    out *= tone
    out += slap * burst(rng, dur, 0.018, lo=300, hi=4000)[:n] * 1.5
    if snare:
        out += snare * burst(rng, dur, 0.11, lo=2500, hi=9000)[:n] * 1.2
    return fade(out * (1.0 - np.exp(-t / 0.0006)), 0.0, 0.01)


def bell(f_strike, dur, rng, bright=1.0, decay=3.0, kind="church"):
    """A struck bell: the partials of a cast bell (hum, prime, tierce, quint, nominal and up)."""
    n = n_of(dur)
    if kind == "church":
        ratios = [0.5, 1.0, 1.19, 1.5, 2.0, 2.5, 2.67, 3.0, 4.0, 5.33]
        amps = [0.7, 0.9, 0.8, 0.35, 1.0, 0.45, 0.3, 0.35, 0.2, 0.12]
        decs = [1.6, 0.9, 0.8, 0.55, 0.5, 0.3, 0.28, 0.22, 0.14, 0.1]
    else:  # a small hand bell or chime
        ratios = [1.0, 2.32, 4.25, 6.63, 9.38]
        amps = [1.0, 0.55, 0.3, 0.15, 0.08]
        decs = [1.0, 0.45, 0.22, 0.12, 0.07]
    freqs = [f_strike * r * (1 + rng.uniform(-0.002, 0.002)) for r in ratios]
    # each partial is a close pair, which gives a bell its slow warble
    fr2, am2, dc2 = [], [], []
    for f, a, d in zip(freqs, amps, decs):
        for s in (1.0, 1.0 + rng.uniform(0.0008, 0.0025)):
            fr2.append(f * s)
            am2.append(a * (bright if f > f_strike * 1.6 else 1.0) * 0.5)
            dc2.append(d * decay)
    out = modes(n, fr2, am2, dc2, rng, attack=0.0004)
    out += 0.15 * fit(burst(rng, min(dur, 0.05), 0.004, lo=2000), n)
    return out


VOWELS = {
    "a": [(800, 1.0, 80), (1200, 0.6, 90), (2500, 0.25, 120)],
    "o": [(500, 1.0, 70), (850, 0.6, 80), (2500, 0.15, 120)],
    "u": [(350, 1.0, 60), (700, 0.35, 80), (2400, 0.1, 120)],
    "e": [(450, 1.0, 70), (1900, 0.5, 100), (2600, 0.3, 120)],
    "ae": [(650, 1.0, 80), (1700, 0.55, 90), (2500, 0.3, 120)],
}


def voice(f0_curve, vowel, rng, breath=0.25, amp=None):
    """A human voice: a glottal buzz through the formants of a vowel. f0_curve is per sample."""
    n = len(f0_curve)
    jitter = 1 + 0.01 * np.convolve(rng.standard_normal(n), np.ones(200) / 200, mode="same") * 8
    f = f0_curve * jitter
    src = additive(f, n, [1.0 / k ** 1.1 for k in range(1, 60)], rng, fmax=5000.0)
    asp = noise(rng, n) * breath
    forms = VOWELS[vowel]
    shape = lambda fr: sum(g * bp(fr, fc, fc / bw) for fc, g, bw in forms) * lp(fr, 4000, 1) + 0.02
    out = filt(src + asp, shape)
    return out * (amp if amp is not None else 1.0)


def crowd(rng, dur, voices=24, lo=140.0, hi=320.0, swell=(0.15, 0.9), vowels=("a", "ae", "o", "e")):
    """Many voices cheering at once: each a short shout with its own pitch, onset and vowel."""
    n = n_of(dur)
    out = np.zeros(n)
    for _ in range(voices):
        start = rng.uniform(0, swell[0] * dur)
        length = rng.uniform(0.5, 1.0) * (dur - start)
        m = n_of(length)
        t = np.arange(m) / SR
        f0 = rng.uniform(lo, hi)
        curve = f0 * (1 + 0.25 * np.sin(np.pi * np.clip(t / max(length, 0.1), 0, 1)) * rng.uniform(0.3, 1.0))
        curve *= 1 + 0.05 * np.sin(2 * np.pi * rng.uniform(3, 7) * t)
        e = env_asr(m, rng.uniform(0.05, 0.25), rng.uniform(0.2, 0.6))
        v = voice(curve, vowels[int(rng.integers(len(vowels)))], rng, breath=0.6) * e
        v /= np.max(np.abs(v)) + 1e-9
        s = n_of(start)
        out[s:s + m] += v[:n - s] * rng.uniform(0.4, 1.0)
    roar = filt(noise(rng, n), lambda f: bp(f, 900, 0.7)) * 0.25
    env = env_asr(n, swell[0] * dur + 0.1, swell[1] * 0.4 * dur)
    return (out / max(1.0, np.sqrt(voices) * 0.6) + roar * env / (np.std(roar) + 1e-9) * 0.15) * env


def wood_knock(rng, f=600.0, decay=0.05, dur=0.25, hardness=1.0):
    """A knock on wood: a few low, short-lived body modes and a dry click."""
    n = n_of(dur)
    fr = [f * r * rng.uniform(0.97, 1.03) for r in (1.0, 1.7, 2.45, 3.6)]
    out = modes(n, fr, [1.0, 0.6, 0.35, 0.2], [decay, decay * 0.7, decay * 0.45, decay * 0.3], rng)
    out += 0.5 * hardness * burst(rng, dur, 0.003, lo=1500, hi=8000)[:n]
    return out


def metal_ring(rng, f=2200.0, decay=0.4, dur=1.0, partials=8, spread=3.2):
    """Struck steel: inharmonic partials spread above f, long-ringing."""
    n = n_of(dur)
    fr = sorted(f * rng.uniform(1.0, spread) for _ in range(partials))
    fr[0] = f
    amps = [rng.uniform(0.3, 1.0) / (1 + 0.3 * i) for i in range(partials)]
    decs = [decay * rng.uniform(0.4, 1.0) / (1 + 0.15 * i) for i in range(partials)]
    return modes(n, fr, amps, decs, rng, attack=0.0002)
