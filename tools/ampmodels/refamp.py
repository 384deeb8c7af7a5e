"""Reference amplifier the Gnarler's LSTM models are trained to imitate.

Everything here works on float64 numpy arrays at the 96 kHz model rate. The
nonlinear part runs four times oversampled so the targets carry no aliasing
that a network at 96 kHz could never learn.

Signal flow of one channel (see README.md for the reasoning):

    u (model input: clipped guitar x knob input gain), k (knob / conditioning 0..1)
      [Pedal "On" only] mid-hump overdrive: 720 Hz high-pass into a soft diode
                        clipper whose drive rises with k, dry blend, 5 kHz tone
      input coupling high-pass 70 Hz
      stage 1: biased tanh, drive 3 dB .. 27 dB with k
      interstage: high-pass 160 Hz, low-pass 7 kHz
      stage 2: biased tanh the other way, drive 0 .. 12 dB with k
      tone stack: low shelf +3 dB @ 110 Hz, mid cut -5 dB @ 550 Hz, high shelf +2 dB @ 3 kHz
      power stage: soft saturation with a little sag-like asymmetry
      output low-pass 9 kHz, output level (12 dB of make-up at knob 0, none at knob 1)
"""

import numpy as np
from scipy import signal

MODEL_RATE = 96000
OVERSAMPLING = 4

# Knob -> model input gain range in dB, per channel, as the amplifier engine maps it.
INPUT_GAIN_RANGE_DB = {
    "NoPedal": (-16.0, 8.3),
    "808Pedal": (-22.5, 10.8),
}

# Soft clipper gains the product runs in front of the models.
CLIPPER_IN_DB = -1.5
CLIPPER_OUT_DB = 1.0


def db_to_gain(db):
    return np.where(np.asarray(db) > -100.0, 10.0 ** (np.asarray(db) / 20.0), 0.0)


def soft_clipper(v, in_db=CLIPPER_IN_DB, out_db=CLIPPER_OUT_DB):
    """The amplifier's soft clipper, computed in single precision like the plug-in."""
    v = np.asarray(v, dtype=np.float32) * np.float32(10.0 ** (in_db / 20.0))
    u = np.clip(v * np.float32(0.93333334), -1.0, 1.0).astype(np.float32)
    u15 = u ** 15
    y = (u - u15 * np.float32(0.06666667)) * np.float32(1.0714285)
    return (y * np.float32(10.0 ** (out_db / 20.0))).astype(np.float32)


def knob_input_gain(k, channel):
    lo, hi = INPUT_GAIN_RANGE_DB[channel]
    return db_to_gain(lo + np.clip(k, 0.0, 1.0) * (hi - lo))


# --- filters (designed for the oversampled rate) -------------------------------------------

def _one_pole(kind, fc, fs):
    return signal.butter(1, fc, btype=kind, fs=fs, output="sos")


def _shelf(kind, fc, gain_db, fs, q=0.7071):
    # RBJ cookbook shelving biquads.
    a_ = 10 ** (gain_db / 40)
    w0 = 2 * np.pi * fc / fs
    alpha = np.sin(w0) / (2 * q)
    cw = np.cos(w0)
    sa = 2 * np.sqrt(a_) * alpha
    if kind == "low":
        b = [a_ * ((a_ + 1) - (a_ - 1) * cw + sa), 2 * a_ * ((a_ - 1) - (a_ + 1) * cw),
             a_ * ((a_ + 1) - (a_ - 1) * cw - sa)]
        a = [(a_ + 1) + (a_ - 1) * cw + sa, -2 * ((a_ - 1) + (a_ + 1) * cw), (a_ + 1) + (a_ - 1) * cw - sa]
    else:
        b = [a_ * ((a_ + 1) + (a_ - 1) * cw + sa), -2 * a_ * ((a_ - 1) + (a_ + 1) * cw),
             a_ * ((a_ + 1) + (a_ - 1) * cw - sa)]
        a = [(a_ + 1) - (a_ - 1) * cw + sa, 2 * ((a_ - 1) - (a_ + 1) * cw), (a_ + 1) - (a_ - 1) * cw - sa]
    b = np.array(b) / a[0]
    a = np.array(a) / a[0]
    return np.concatenate([b, a])[None, :]


def _peak(fc, gain_db, q, fs):
    a_ = 10 ** (gain_db / 40)
    w0 = 2 * np.pi * fc / fs
    alpha = np.sin(w0) / (2 * q)
    b = np.array([1 + alpha * a_, -2 * np.cos(w0), 1 - alpha * a_])
    a = np.array([1 + alpha / a_, -2 * np.cos(w0), 1 - alpha / a_])
    return np.concatenate([b / a[0], a / a[0]])[None, :]


class ReferenceAmp:
    def __init__(self, channel):
        assert channel in INPUT_GAIN_RANGE_DB
        self.channel = channel
        fs = MODEL_RATE * OVERSAMPLING
        self.pedal_hp = _one_pole("highpass", 720.0, fs)
        self.pedal_lp = np.vstack([_one_pole("lowpass", 5000.0, fs), _one_pole("lowpass", 9000.0, fs)])
        self.in_hp = _one_pole("highpass", 70.0, fs)
        self.inter = np.vstack([_one_pole("highpass", 160.0, fs), _one_pole("lowpass", 7000.0, fs)])
        self.tone = np.vstack([_shelf("low", 110.0, 3.0, fs), _peak(550.0, -5.0, 0.8, fs),
                               _shelf("high", 3000.0, 2.0, fs)])
        self.out_lp = signal.butter(2, 9000.0, fs=fs, output="sos")

    def process(self, u, k):
        """u: model input samples at 96 kHz, k: per-sample conditioning 0..1. Returns the amp output."""
        u = np.asarray(u, dtype=np.float64)
        k = np.clip(np.asarray(k, dtype=np.float64), 0.0, 1.0)
        n = len(u)
        x = signal.resample_poly(u, OVERSAMPLING, 1)
        kk = np.interp(np.arange(n * OVERSAMPLING) / OVERSAMPLING, np.arange(n), k)

        if self.channel == "808Pedal":
            drive = db_to_gain(8.0 + 10.0 * kk)
            d = signal.sosfilt(self.pedal_hp, x) * drive
            clipped = d / (1.0 + np.abs(d) ** 2.5) ** (1.0 / 2.5)
            x = signal.sosfilt(self.pedal_lp, 0.35 * x + 0.9 * clipped) * 1.4

        x = signal.sosfilt(self.in_hp, x)
        b1 = 0.35
        g1 = db_to_gain(3.0 + 24.0 * kk)
        x = np.tanh(g1 * x + b1) - np.tanh(b1)
        x = signal.sosfilt(self.inter, x)
        b2 = -0.25
        g2 = db_to_gain(12.0 * kk)
        x = (np.tanh(g2 * 1.5 * x + b2) - np.tanh(b2)) / 1.5
        x = signal.sosfilt(self.tone, x)
        x = 1.2 * np.tanh(x / 1.2 + 0.05 * x * x)
        x = signal.sosfilt(self.out_lp, x)
        y = signal.resample_poly(x, 1, OVERSAMPLING)
        # The output level still rises with the knob, but by far less than the input gain does,
        # so the clean end stays audible.
        makeup = db_to_gain(12.0 * (1.0 - k))
        return 0.5 * makeup * y[:n]
