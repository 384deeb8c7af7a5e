"""Guitar-like input material at 96 kHz: plucked strings (Karplus-Strong), strummed chords,
palm-muted chugs, sine sweeps, quiet passages and near-silence, at a spread of levels."""

import numpy as np
from scipy import signal

FS = 96000
OPEN_STRINGS = [40, 45, 50, 55, 59, 64]  # MIDI notes of standard tuning E2..E4

CHORD_SHAPES = [
    [0, 2, 2, None, None, None],      # power chord (root on low E)
    [None, 0, 2, 2, None, None],      # power chord (root on A)
    [0, 2, 2, 1, 0, 0],               # major barre
    [0, 2, 2, 0, 0, 0],               # minor barre
    [None, 0, 2, 2, 2, 0],            # major, A shape
    [None, 0, 2, 2, 1, 0],            # minor, A shape
    [0, 2, 0, 1, 0, 0],               # dominant 7
    [0, 2, 2, 2, None, None],         # power chord with octave
]


def midi_to_hz(m):
    return 440.0 * 2.0 ** ((m - 69) / 12.0)


def pluck(freq, dur, rng, brightness=None, decay=None, mute=False):
    """One plucked string: a Karplus-Strong loop run as a single IIR filter."""
    n = int(dur * FS)
    period = FS / freq
    delay = int(np.floor(period))
    s = period - delay  # linear-interpolated fractional delay in the loop
    if decay is None:
        decay = rng.uniform(0.990, 0.9995)
    if mute:
        decay = rng.uniform(0.90, 0.97)
    brightness = rng.uniform(0.2, 0.9) if brightness is None else brightness
    # Excitation: a noise burst one period long, low-passed by the pick brightness and
    # combed by the pluck position.
    exc = rng.standard_normal(delay + 1)
    b_lp, a_lp = signal.butter(1, 500 + brightness * 9000, fs=FS)
    exc = signal.lfilter(b_lp, a_lp, exc)
    pos = max(1, int(delay * rng.uniform(0.08, 0.3)))
    exc[pos:] -= exc[:-pos].copy()
    x = np.zeros(n)
    x[:len(exc)] = exc[:n]
    # y[n] = x[n] + c0 y[n-D] + c1 y[n-D-1]; a block of D samples depends only on earlier blocks
    c0, c1 = decay * (1.0 - s), decay * s
    y = np.zeros(n + delay + 1)
    xp = np.concatenate([np.zeros(delay + 1), x])
    for start in range(delay + 1, n + delay + 1, delay):
        end = min(start + delay, n + delay + 1)
        y[start:end] = xp[start:end] + c0 * y[start - delay:end - delay] + c1 * y[start - delay - 1:end - delay - 1]
    y = y[delay + 1:]
    # second averaging stage for natural high-frequency damping
    y = signal.lfilter([0.5, 0.5], [1.0], y) if brightness < 0.5 else y
    env = np.ones(n)
    rel = min(n, int(0.01 * FS))
    if mute:
        env[-rel:] = np.linspace(1, 0, rel)
    return y * env


def pickup(x, rng):
    """Magnetic pickup: resonant low-pass at a few kHz, high-pass for the cable and input."""
    fc = rng.uniform(2500, 5500)
    q = rng.uniform(0.8, 2.5)
    w0 = 2 * np.pi * fc / FS
    alpha = np.sin(w0) / (2 * q)
    b = np.array([(1 - np.cos(w0)) / 2, 1 - np.cos(w0), (1 - np.cos(w0)) / 2])
    a = np.array([1 + alpha, -2 * np.cos(w0), 1 - alpha])
    y = signal.lfilter(b / a[0], a / a[0], x)
    b, a = signal.butter(1, 40, btype="highpass", fs=FS)
    return signal.lfilter(b, a, y)


def chord(rng, dur):
    shape = CHORD_SHAPES[rng.integers(len(CHORD_SHAPES))]
    fret = int(rng.integers(0, 13))
    strum = rng.uniform(0.003, 0.03)
    down = rng.random() < 0.6
    mute = rng.random() < 0.3
    n = int(dur * FS)
    out = np.zeros(n)
    strings = [i for i, f in enumerate(shape) if f is not None]
    if not down:
        strings = strings[::-1]
    for j, i in enumerate(strings):
        start = int(j * strum * FS)
        if start >= n:
            break
        note = OPEN_STRINGS[i] + shape[i] + fret
        p = pluck(midi_to_hz(note), (n - start) / FS, rng, mute=mute)
        out[start:start + len(p)] += p[:n - start] * rng.uniform(0.6, 1.0)
    return out


def single_notes(rng, dur):
    n = int(dur * FS)
    out = np.zeros(n)
    t = 0
    while t < n:
        length = int(rng.uniform(0.08, 0.6) * FS)
        string = int(rng.integers(6))
        note = OPEN_STRINGS[string] + int(rng.integers(0, 20))
        p = pluck(midi_to_hz(note), min(length * 2, n - t) / FS, rng, mute=rng.random() < 0.2)
        out[t:t + len(p)] += p * rng.uniform(0.5, 1.0)
        t += length
    return out


def sweep(rng, dur):
    n = int(dur * FS)
    t = np.arange(n) / FS
    f0, f1 = rng.uniform(40, 200), rng.uniform(2000, 12000)
    if rng.random() < 0.5:
        f0, f1 = f1, f0
    x = signal.chirp(t, f0, dur, f1, method="logarithmic")
    env = np.minimum(1.0, np.minimum(t, dur - t) / 0.01)
    return x * env


def quiet(rng, dur):
    n = int(dur * FS)
    level = 10 ** (rng.uniform(-110, -60) / 20)
    if rng.random() < 0.5:
        return np.zeros(n) if rng.random() < 0.3 else rng.standard_normal(n) * level
    t = np.arange(n) / FS
    hum = np.sin(2 * np.pi * 50 * t) + 0.3 * np.sin(2 * np.pi * 150 * t)
    return hum * level + rng.standard_normal(n) * level * 0.3


def performance(rng, seconds):
    """A stream of musical events with varied levels, returned in volts of a DI signal (peak ~<= 1)."""
    total = int(seconds * FS)
    out = np.zeros(total)
    t = 0
    kinds = ["chord", "notes", "sweep", "quiet", "chug"]
    weights = np.array([0.35, 0.3, 0.08, 0.12, 0.15])
    while t < total:
        kind = kinds[rng.choice(len(kinds), p=weights / weights.sum())]
        dur = rng.uniform(0.3, 1.6)
        if kind == "chord":
            x = chord(rng, dur)
        elif kind == "notes":
            x = single_notes(rng, dur)
        elif kind == "sweep":
            x = sweep(rng, dur)
        elif kind == "quiet":
            x = quiet(rng, dur)
        else:
            x = np.zeros(int(dur * FS))
            step = int(rng.uniform(0.08, 0.25) * FS)
            for s in range(0, len(x), step):
                c = chord(rng, min(step, len(x) - s) / FS) if rng.random() < 0.5 else \
                    pluck(midi_to_hz(40 + int(rng.integers(0, 8))), min(step, len(x) - s) / FS, rng, mute=True)
                x[s:s + len(c)] += c
        if kind != "quiet":
            x = pickup(x, rng)
            peak = np.max(np.abs(x)) + 1e-12
            level_db = rng.uniform(-30, 2) if rng.random() < 0.85 else rng.uniform(-60, -36)
            x = x / peak * 10 ** (level_db / 20)
        n = min(len(x), total - t)
        out[t:t + n] += x[:n]
        # events overlap a little, as the last notes ring into the next ones
        t += int(n * rng.uniform(0.7, 1.0)) if kind != "quiet" else n
    return out
