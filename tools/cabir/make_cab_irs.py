#!/usr/bin/python3
"""Builds the three built-in cabinet impulse responses.

Each response is designed as a magnitude curve (a sum of smooth features in dB over log frequency),
turned into a minimum-phase impulse response through the real cepstrum, cut to the shipped length with
a short fade and written as a mono 32-bit float WAV at 96 kHz.

Run with Debian's python (numpy + scipy):  /usr/bin/python3 tools/cabir/make_cab_irs.py [--out DIR] [--check]
"""

import argparse
import os
import struct
import sys

import numpy as np

SAMPLE_RATE = 96000
NUM_FRAMES = 29184
FFT_SIZE = 1 << 18  # long enough that the cepstral fold does not alias
FADE_FRAMES = 4096
PEAK = 0.5


def high_pass_db(f, fc, order, q_bump_db=0.0, bump_width=0.35):
    """Butterworth-like high-pass magnitude plus an optional resonance bump at the corner (the 'thump')."""
    mag = 1.0 / np.sqrt(1.0 + (fc / np.maximum(f, 1e-3)) ** (2 * order))
    db = 20.0 * np.log10(np.maximum(mag, 1e-9))
    if q_bump_db != 0.0:
        db += bell_db(f, fc * 1.15, q_bump_db, bump_width)
    return db


def low_pass_db(f, fc, order):
    mag = 1.0 / np.sqrt(1.0 + (f / fc) ** (2 * order))
    return 20.0 * np.log10(np.maximum(mag, 1e-9))


def bell_db(f, f0, gain_db, width_octaves):
    """A bell of the given gain, Gaussian over log2 frequency (width = standard deviation in octaves)."""
    x = np.log2(np.maximum(f, 1e-3) / f0) / width_octaves
    return gain_db * np.exp(-0.5 * x * x)


def cone_ripple_db(f, seed, start_hz, depth_db, count):
    """Narrow peaks and dips of a speaker cone breaking up; deterministic for a given seed."""
    rng = np.random.default_rng(seed)
    db = np.zeros_like(f)
    centres = np.exp(rng.uniform(np.log(start_hz), np.log(min(16000.0, start_hz * 6.0)), count))
    for c in centres:
        db += bell_db(f, c, rng.uniform(-depth_db, depth_db), rng.uniform(0.04, 0.12))
    return db


# The three characters. Every curve is relative; the level is set afterwards.
def modern_db(f):
    # Tight lows: steep high-pass at 75 Hz with a short, firm bump; scooped mids around 600 Hz;
    # present highs: a lift around 3.5 kHz before a steep roll-off above 6.5 kHz.
    return (high_pass_db(f, 75.0, 4, q_bump_db=3.0, bump_width=0.3)
            + bell_db(f, 600.0, -6.0, 0.9)
            + bell_db(f, 3500.0, 5.0, 0.6)
            + low_pass_db(f, 6500.0, 6)
            + cone_ripple_db(f, 11, 1800.0, 2.0, 10))


def vintage_db(f):
    # Lean lows: gentle high-pass at 130 Hz; warm upper mids: broad lift around 1.5 kHz;
    # early roll-off: low-pass from 3.8 kHz.
    return (high_pass_db(f, 130.0, 2, q_bump_db=1.0, bump_width=0.4)
            + bell_db(f, 1500.0, 4.0, 0.8)
            + low_pass_db(f, 3800.0, 5)
            + cone_ripple_db(f, 23, 1200.0, 1.5, 8))


def lead_db(f):
    # Mid hump: a broad +7 dB around 900 Hz over moderate lows and a roll-off from 5 kHz.
    return (high_pass_db(f, 90.0, 3, q_bump_db=1.5, bump_width=0.35)
            + bell_db(f, 900.0, 7.0, 0.85)
            + low_pass_db(f, 5000.0, 5)
            + cone_ripple_db(f, 37, 1500.0, 1.5, 8))


CABINETS = [
    ("Gnarler_Modern_IR_v2.wav", modern_db),
    ("Gnarler_Vint_IR_v2.wav", vintage_db),
    ("Gnarler_Lead_IR_v4.wav", lead_db),
]


def minimum_phase_ir(curve_db):
    """Minimum-phase impulse response whose magnitude follows curve_db (given on the rfft grid)."""
    log_mag = np.log(10.0 ** (np.maximum(curve_db, -140.0) / 20.0))
    full = np.concatenate([log_mag, log_mag[-2:0:-1]])  # even, real spectrum
    cepstrum = np.fft.ifft(full).real
    folded = np.zeros_like(cepstrum)
    half = FFT_SIZE // 2
    folded[0] = cepstrum[0]
    folded[1:half] = 2.0 * cepstrum[1:half]
    folded[half] = cepstrum[half]
    spectrum = np.exp(np.fft.fft(folded))
    return np.fft.ifft(spectrum).real


def make_ir(curve):
    f = np.fft.rfftfreq(FFT_SIZE, 1.0 / SAMPLE_RATE)
    f[0] = f[1]  # the DC bin takes the value of the lowest band
    ir = minimum_phase_ir(curve(f))[:NUM_FRAMES].copy()
    fade = 0.5 * (1.0 + np.cos(np.linspace(0.0, np.pi, FADE_FRAMES)))
    ir[-FADE_FRAMES:] *= fade
    ir *= PEAK / np.max(np.abs(ir))
    return ir.astype(np.float32)


def write_float_wav(path, samples, rate):
    """Mono IEEE-float WAV: RIFF, fmt (format 3), fact, data."""
    data = samples.astype("<f4").tobytes()
    fmt = struct.pack("<HHIIHH", 3, 1, rate, rate * 4, 4, 32)
    fact = struct.pack("<I", len(samples))
    body = (b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
            + b"fact" + struct.pack("<I", len(fact)) + fact
            + b"data" + struct.pack("<I", len(data)) + data)
    with open(path, "wb") as fh:
        fh.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def band_db(ir, lo, hi):
    spec = np.abs(np.fft.rfft(ir, 1 << 16)) ** 2
    f = np.fft.rfftfreq(1 << 16, 1.0 / SAMPLE_RATE)
    sel = (f >= lo) & (f < hi)
    return 10.0 * np.log10(np.mean(spec[sel]) + 1e-30)


def describe(ir):
    bands = {"low 60-120": (60, 120), "lowmid 200-400": (200, 400), "mid 500-1200": (500, 1200),
             "upmid 1.2-2.5k": (1200, 2500), "pres 2.5-5k": (2500, 5000), "high 6-10k": (6000, 10000)}
    ref = band_db(ir, 500, 1200)
    out = {k: band_db(ir, *v) - ref for k, v in bands.items()}
    energy = np.cumsum(ir.astype(np.float64) ** 2)
    out["energy in first 5 ms"] = energy[int(0.005 * SAMPLE_RATE)] / energy[-1]
    return out


def check(irs):
    """The characters the names promise, checked against each other; raises on a failed check."""
    d = {name: describe(ir) for name, ir in irs.items()}
    modern, vint, lead = (d[n] for n, _ in CABINETS)
    failures = []

    def expect(cond, text):
        if not cond:
            failures.append(text)

    for name, v in d.items():
        expect(v["energy in first 5 ms"] > 0.9, f"{name}: not front-loaded like a minimum-phase response")
    expect(modern["pres 2.5-5k"] > vint["pres 2.5-5k"] + 6, "Modern must have more presence than Vintage")
    expect(modern["lowmid 200-400"] > 0 and modern["pres 2.5-5k"] > 0, "Modern mids must be scooped")
    expect(vint["low 60-120"] < modern["low 60-120"] - 3, "Vintage lows must be leaner than Modern")
    expect(vint["high 6-10k"] < modern["high 6-10k"] and vint["high 6-10k"] < -25, "Vintage must roll off early")
    expect(vint["upmid 1.2-2.5k"] > 0, "Vintage must have warm upper mids")
    expect(lead["lowmid 200-400"] < -3 and lead["pres 2.5-5k"] < -3, "Lead must have a mid hump")
    return d, failures


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.normpath(os.path.join(here, "..", "..", "resources", "ir"))
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=default_out)
    parser.add_argument("--check", action="store_true", help="only check, do not write")
    args = parser.parse_args()

    irs = {name: make_ir(curve) for name, curve in CABINETS}
    table, failures = check(irs)
    for name, values in table.items():
        print(name)
        for k, v in values.items():
            print(f"    {k:22s} {v:8.2f}")
    if failures:
        print("\n".join("FAILED: " + f for f in failures))
        return 1
    if not args.check:
        os.makedirs(args.out, exist_ok=True)
        for name, ir in irs.items():
            write_float_wav(os.path.join(args.out, name), ir, SAMPLE_RATE)
            print("wrote", os.path.join(args.out, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
