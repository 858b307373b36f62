"""Signal building blocks: filters, envelopes, oscillators, reverb, output.

Everything is numpy on float64 arrays at SR samples a second. Mono signals are
1-D arrays; stereo signals are arrays of shape (2, n).
"""
import wave
import zlib

import numpy as np

SR = 44100


def rng_for(*parts):
    """A generator seeded from a name, so each sound keeps its bytes when others change."""
    key = "/".join(str(p) for p in parts).encode()
    return np.random.default_rng(zlib.crc32(key))


def n_of(dur):
    return max(1, int(round(dur * SR)))


def tvec(dur):
    return np.arange(n_of(dur)) / SR


def _pow2(n):
    return 1 << (int(n) - 1).bit_length()


def rfreqs(nfft):
    return np.fft.rfftfreq(nfft, 1.0 / SR)


# --- magnitude responses over a frequency array --------------------------------

def lp(f, fc, order=2):
    return 1.0 / np.sqrt(1.0 + (f / fc) ** (2 * order))


def hp(f, fc, order=2):
    with np.errstate(divide="ignore"):
        r = np.where(f > 0, fc / np.maximum(f, 1e-9), np.inf)
    return 1.0 / np.sqrt(1.0 + r ** (2 * order))


def bp(f, f0, q):
    """Resonant band-pass of gain 1 at f0."""
    g = np.maximum(f, 1e-6) / f0
    return 1.0 / np.sqrt(1.0 + (q * (g - 1.0 / g)) ** 2)


def peak(f, f0, q, gain_db):
    """A bell-shaped boost or cut around f0."""
    return 1.0 + (10 ** (gain_db / 20.0) - 1.0) * bp(f, f0, q)


def _minphase(mag):
    """The minimum-phase spectrum with this magnitude: a causal filter, no pre-ringing."""
    nfft = (len(mag) - 1) * 2
    cep = np.fft.irfft(np.log(np.maximum(mag, 1e-8)), nfft)
    fold = np.zeros(nfft)
    fold[0] = 1.0
    fold[1:nfft // 2] = 2.0
    fold[nfft // 2] = 1.0
    return np.exp(np.fft.rfft(cep * fold))


def filt(x, magfn, tail=0.0):
    """Filter x by the magnitude response magfn(freqs); the result is len(x) + tail long."""
    n = x.shape[-1] + n_of(tail) if tail > 0 else x.shape[-1]
    nfft = _pow2(n + SR // 2)
    h = _minphase(magfn(rfreqs(nfft)))
    return np.fft.irfft(np.fft.rfft(x, nfft, axis=-1) * h, nfft, axis=-1)[..., :n]


def tvfilt(x, magfn, frame=1024, hop=256):
    """Time-varying filter: magfn(times (frames, 1), freqs (bins,)) gives gains per frame.

    Short-time Fourier frames with overlap-add; meant for noise, where phase does not matter.
    """
    win = np.hanning(frame + 1)[:-1]
    xp = np.concatenate([np.zeros(frame), x, np.zeros(2 * frame)])
    nfr = (len(xp) - frame) // hop + 1
    idx = np.arange(frame)[None, :] + hop * np.arange(nfr)[:, None]
    spectrum = np.fft.rfft(xp[idx] * win, axis=1)
    times = ((np.arange(nfr) * hop + frame / 2 - frame) / SR)[:, None]
    spectrum *= magfn(times, rfreqs(frame)[None, :])
    frames = np.fft.irfft(spectrum, frame, axis=1) * win
    y = np.zeros(len(xp))
    for j in range(nfr):
        y[j * hop:j * hop + frame] += frames[j]
    y /= np.sum(win ** 2) / hop
    return y[frame:frame + len(x)]


# --- envelopes -------------------------------------------------------------------

def env_ad(n, attack, decay, curve=1.0):
    """A fast rise, then an exponential fall with time constant `decay`."""
    t = np.arange(n) / SR
    rise = 1.0 - np.exp(-t / max(attack, 1e-4) * 5.0)
    return rise * np.exp(-t / decay) ** curve


def env_asr(n, attack, release, hold=None):
    """Rise over `attack`, hold, fall over `release` at the end of n samples."""
    t = np.arange(n) / SR
    dur = n / SR
    a = np.clip(t / max(attack, 1e-4), 0.0, 1.0)
    a = np.sin(a * np.pi / 2) ** 2
    r = np.clip((dur - t) / max(release, 1e-4), 0.0, 1.0)
    return a * np.sin(r * np.pi / 2) ** 2


def fade(x, fin=0.002, fout=0.01):
    n = x.shape[-1]
    e = np.ones(n)
    a, b = min(n, n_of(fin)), min(n, n_of(fout))
    e[:a] *= np.linspace(0.0, 1.0, a)
    e[n - b:] *= np.linspace(1.0, 0.0, b)
    return x * e


# --- sources ---------------------------------------------------------------------

def noise(rng, n):
    return rng.standard_normal(n)


def phase_of(freq, n):
    """Running phase (radians) for a constant or per-sample frequency."""
    f = np.broadcast_to(np.asarray(freq, dtype=float), (n,))
    return 2 * np.pi * np.cumsum(f) / SR


def additive(freq, n, amps, rng=None, fmax=16000.0, amp_t=None):
    """Sum of harmonics k*freq with amplitudes amps[k-1] (constants or per-sample arrays).

    amp_t(k) may return a per-sample amplitude curve instead. Harmonics above fmax are left out.
    """
    ph = phase_of(freq, n)
    fpeak = float(np.max(np.asarray(freq)))
    out = np.zeros(n)
    for k, a in enumerate(amps, start=1):
        if k * fpeak > fmax:
            break
        off = rng.uniform(0, 2 * np.pi) if rng is not None else 0.0
        amp = amp_t(k) if amp_t is not None else a
        out += amp * np.sin(k * ph + off)
    return out


def modes(n, freqs, amps, decays, rng, attack=0.0005):
    """Modal synthesis: decaying sine partials struck at time 0 (bells, metal, wood)."""
    t = np.arange(n) / SR
    out = np.zeros(n)
    for f, a, d in zip(freqs, amps, decays):
        if f >= SR * 0.45:
            continue
        m = int(min(n, d * 9 * SR))
        out[:m] += a * np.exp(-t[:m] / d) * np.sin(2 * np.pi * f * t[:m] + rng.uniform(0, 2 * np.pi))
    return fade(out * (1.0 - np.exp(-t / attack)), 0.0, 0.01)


def burst(rng, dur, decay, lo=None, hi=None, order=2):
    """A noise burst with an exponential tail, optionally band-limited."""
    n = n_of(dur)
    x = noise(rng, n) * env_ad(n, 0.0005, decay)
    if lo or hi:
        x = filt(x, lambda f: (hp(f, lo, order) if lo else 1.0) * (lp(f, hi, order) if hi else 1.0))
    return fade(x, 0.0, 0.005)


# --- mixing ----------------------------------------------------------------------

def place(dst, src, at):
    """Add src into dst starting at sample `at`, clipped to dst."""
    at = int(at)
    if at >= dst.shape[-1] or at + src.shape[-1] <= 0:
        return dst
    s0 = max(0, -at)
    a = max(0, at)
    m = min(dst.shape[-1] - a, src.shape[-1] - s0)
    dst[..., a:a + m] += src[..., s0:s0 + m]
    return dst


def pan(x, p):
    """Mono to stereo with equal-power pan, p from -1 (left) to 1 (right)."""
    ang = (p + 1.0) * np.pi / 4
    return np.stack([x * np.cos(ang), x * np.sin(ang)])


def reverb_ir(rng, length, rt_low, rt_high, predelay=0.012, stereo=True, early=6):
    """A room's impulse response: decaying noise that loses its highs sooner than its lows."""
    n = n_of(length)
    t = np.arange(n) / SR
    chans = []
    for _ in range(2 if stereo else 1):
        w = noise(rng, n)
        low = filt(w, lambda f: lp(f, 900.0, 2)) * 10 ** (-3 * t / rt_low)
        high = filt(w, lambda f: hp(f, 900.0, 2)) * 10 ** (-3 * t / rt_high)
        ir = (low + high) * (1.0 - np.exp(-t / 0.004))
        ir = np.concatenate([np.zeros(n_of(predelay)), ir])
        for _ in range(early):
            ir[n_of(predelay) + int(rng.uniform(0.002, 0.04) * SR)] += rng.uniform(-1.5, 1.5)
        chans.append(ir / np.sqrt(np.sum(ir ** 2)))
    return np.stack(chans) if stereo else chans[0]


def convolve(x, ir):
    """Linear convolution by FFT; x and ir are broadcast (mono with stereo IR gives stereo)."""
    n = x.shape[-1] + ir.shape[-1] - 1
    nfft = _pow2(n)
    return np.fft.irfft(np.fft.rfft(x, nfft, axis=-1) * np.fft.rfft(ir, nfft, axis=-1), nfft, axis=-1)[..., :n]


def reverb(x, ir, wet, dry=1.0):
    y = convolve(x, ir) * wet
    y[..., :x.shape[-1]] += x * dry
    return y


def soft_clip(x, ceiling=0.98):
    return np.tanh(x / ceiling) * ceiling


def normalise(x, peak_db):
    p = np.max(np.abs(x))
    return x if p <= 0 else x * (10 ** (peak_db / 20.0) / p)


def loudness_db(x, window=0.1):
    """The level of a sound as the ear meets it: the RMS of its loudest `window` seconds, in dBFS."""
    x = x.mean(axis=0) if x.ndim == 2 else x
    n = max(1, int(window * SR))
    c = np.concatenate([[0.0], np.cumsum(x * x)])
    e = (c[n:] - c[:-n]) / n if len(x) > n else np.array([c[-1] / n])
    return 10 * np.log10(np.max(e) + 1e-20)


def level(x, level_db, ceiling_db=-1.0):
    """Scaled to `level_db` by loudness_db; peaks over the ceiling are rounded off, not clipped."""
    x = x * 10 ** ((level_db - loudness_db(x)) / 20.0)
    c = 10 ** (ceiling_db / 20.0)
    if np.max(np.abs(x)) > c:
        # A soft knee from half the ceiling up: the body of the sound keeps its level.
        k = 0.5 * c
        a = np.abs(x)
        over = a > k
        a[over] = k + (c - k) * np.tanh((a[over] - k) / (c - k))
        x = np.sign(x) * a
    return x


def trim_tail(x, floor_db=-66.0, keep=0.02):
    """Cut trailing near-silence, keeping a short fade."""
    a = np.max(np.abs(x), axis=0) if x.ndim == 2 else np.abs(x)
    thr = np.max(a) * 10 ** (floor_db / 20.0)
    idx = np.nonzero(a > thr)[0]
    end = min(x.shape[-1], (idx[-1] if len(idx) else 0) + n_of(keep))
    return fade(x[..., :end], 0.0005, keep)


def to_pcm16(x):
    y = np.clip(np.round(x * 32767.0), -32768, 32767).astype("<i2")
    return y.T.copy() if y.ndim == 2 else y


def write_wav(path, x):
    """16-bit PCM WAV; x mono (n,) or stereo (2, n)."""
    chans = 2 if x.ndim == 2 else 1
    with wave.open(str(path), "wb") as w:
        w.setnchannels(chans)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(to_pcm16(x).tobytes())


def fit(x, n):
    """x cut or padded with silence to n samples."""
    if x.shape[-1] >= n:
        return x[..., :n]
    pad = [(0, 0)] * (x.ndim - 1) + [(0, n - x.shape[-1])]
    return np.pad(x, pad)
