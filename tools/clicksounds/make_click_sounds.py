#!/usr/bin/python3
"""Renders the metronome's six click sounds (three sets, a click and an accent each).

Run with the system interpreter, which has numpy and scipy:

    /usr/bin/python3 tools/clicksounds/make_click_sounds.py [output folder]

The output folder defaults to resources/metronome/ of the repository. Every file is a
16-bit mono PCM WAV at 44.1 kHz, 9974 frames long (about 226 ms), with nothing but the
"fmt " and "data" chunks. The render is deterministic: the noise uses a fixed seed, so
running the tool again gives the same bytes.

The sets are meant to sound clearly different from each other:
  1  "Wood"   - a wood-block: a few inharmonic, quickly decaying modes.
  2  "Beep"   - an electronic beep: a sine with a soft attack and a short tail.
  3  "Tick"   - a rim tick: a band-passed noise burst over a short, low body.
In every set the accent is pitched higher than the click and is louder (peak and energy).
"""

import os
import sys
import wave

import numpy as np
from scipy import signal

SAMPLE_RATE = 44100
NUM_FRAMES = 9974
CLICK_PEAK = 0.5       # linear peak of the normal clicks
ACCENT_PEAK = 0.89     # linear peak of the accents (about 5 dB louder)

t = np.arange(NUM_FRAMES) / SAMPLE_RATE


def fade_edges(x, attack_s=0.0005, release_s=0.02):
    """Short fade-in against a click at the very first sample and a fade-out into exact silence."""
    env = np.ones_like(x)
    a = max(1, int(attack_s * SAMPLE_RATE))
    r = max(1, int(release_s * SAMPLE_RATE))
    env[:a] = np.linspace(0.0, 1.0, a, endpoint=False)
    env[-r:] = np.linspace(1.0, 0.0, r)
    return x * env


def normalise(x, peak):
    x = fade_edges(x)
    return x * (peak / np.max(np.abs(x)))


def wood(base_hz):
    # Modal ratios of a small wooden bar; higher modes die out faster.
    modes = [(1.0, 1.0, 0.030), (2.76, 0.45, 0.018), (5.40, 0.22, 0.010), (8.93, 0.10, 0.006)]
    x = np.zeros(NUM_FRAMES)
    for ratio, amp, decay in modes:
        x += amp * np.sin(2 * np.pi * base_hz * ratio * t) * np.exp(-t / decay)
    return x


def beep(freq_hz):
    env = np.minimum(t / 0.002, 1.0) * np.exp(-np.maximum(t - 0.04, 0.0) / 0.025)
    # A touch of second harmonic so the beep carries on small speakers.
    return env * (np.sin(2 * np.pi * freq_hz * t) + 0.15 * np.sin(2 * np.pi * 2 * freq_hz * t))


def tick(centre_hz, body_hz, seed):
    rng = np.random.default_rng(seed)
    noise = rng.standard_normal(NUM_FRAMES)
    sos = signal.butter(2, [centre_hz / 1.5, centre_hz * 1.5], btype="bandpass",
                        fs=SAMPLE_RATE, output="sos")
    burst = signal.sosfilt(sos, noise) * np.exp(-t / 0.006)
    burst /= np.max(np.abs(burst))
    body = np.sin(2 * np.pi * body_hz * t) * np.exp(-t / 0.015)
    return burst + 0.6 * body


def sounds():
    return {
        "Metronome1_click.wav": normalise(wood(1000.0), CLICK_PEAK),
        "Metronome1_accent.wav": normalise(wood(1500.0), ACCENT_PEAK),
        "Metronome2_click.wav": normalise(beep(880.0), CLICK_PEAK),
        "Metronome2_accent.wav": normalise(beep(1760.0), ACCENT_PEAK),
        "Metronome3_click.wav": normalise(tick(2500.0, 300.0, seed=3), CLICK_PEAK),
        "Metronome3_accent.wav": normalise(tick(5000.0, 450.0, seed=4), ACCENT_PEAK),
    }


def write_wav(path, x):
    pcm = np.clip(np.round(x * 32767.0), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SAMPLE_RATE)
        w.writeframes(pcm.tobytes())


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.join(here, "..", "..", "resources", "metronome")
    out_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else default_out)
    os.makedirs(out_dir, exist_ok=True)
    for name, x in sounds().items():
        path = os.path.join(out_dir, name)
        write_wav(path, x)
        print(f"wrote {path}")


if __name__ == "__main__":
    main()
