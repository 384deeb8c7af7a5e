"""A plain numpy LSTM that reads the shipped documents, for long stability runs and for checking
how far the plug-in's fast activation functions take the output from PyTorch's."""

import numpy as np

F32 = np.float32


def exact_sigmoid(x):
    return (F32(1) / (F32(1) + np.exp(-x))).astype(F32)


def exact_tanh(x):
    return np.tanh(x).astype(F32)


def _fast_pow2_sigmoid(x, poly):
    t = np.maximum(F32(-126), (-x).astype(F32) * F32(1.442695)).astype(F32)
    k = np.trunc(t).astype(np.int32)
    k = np.where(t < 0, k - 1, k)
    f = (t - k.astype(F32)).astype(F32)
    p = poly(f)
    bits = (np.full(np.shape(x), 0x3F800000, dtype=np.int64) + k.astype(np.int64) * (1 << 23))
    two_k = np.where(bits > 0, bits, 0).astype(np.uint32).view(F32)
    e = (p * two_k).astype(F32)
    return (F32(1) / (F32(1) + e)).astype(F32)


def _p48(f):
    f2 = f * f
    return (F32(1) + f * ((F32(0.693147) + F32(0.24022979) * f) + f2 * ((F32(0.05548331) + F32(0.009679117) * f)
            + f2 * (F32(0.0012435939) + F32(0.00021718781) * f)))).astype(F32)


def _p32(f):
    f2 = f * f
    return (F32(1) + f * ((F32(0.69303215) + F32(0.24137975) * f) + f2 * (F32(0.0520324) + F32(0.013555724) * f))).astype(F32)


def _tanh_from_sinh(x, P):
    q = (F32(1) + P * P).astype(F32)
    r = (F32(1) / np.sqrt(q)).astype(F32)
    return (P * r).astype(F32)


def fast_tanh48(x):
    x = x.astype(F32)
    s = x * x
    P = x * (F32(1) + s * (F32(0.16665888) + s * (F32(0.008347773) + s * (F32(0.00019221811) + s * F32(3.5480862e-6)))))
    return _tanh_from_sinh(x, P.astype(F32))


def fast_tanh32(x):
    x = x.astype(F32)
    s = x * x
    P = x * (F32(1) + s * (F32(0.16532698) + s * F32(0.009702402)))
    return _tanh_from_sinh(x, P.astype(F32))


ACTIVATIONS = {
    "exact": (exact_sigmoid, exact_tanh),
    48: (lambda x: _fast_pow2_sigmoid(x, _p48), fast_tanh48),
    32: (lambda x: _fast_pow2_sigmoid(x, _p32), fast_tanh32),
}


class NumpyLSTM:
    def __init__(self, state, activations="exact"):
        self.wih = np.asarray(state["rec.weight_ih_l0"], F32).T.copy()   # 2 x 4H
        self.whh = np.asarray(state["rec.weight_hh_l0"], F32).T.copy()   # H x 4H
        self.b = (np.asarray(state["rec.bias_ih_l0"], F32) + np.asarray(state["rec.bias_hh_l0"], F32)).astype(F32)
        self.wout = np.asarray(state["lin.weight"], F32)[0]
        self.bout = F32(np.asarray(state["lin.bias"], F32)[0])
        self.hidden = self.whh.shape[0]
        self.sigmoid, self.tanh = ACTIVATIONS[activations]

    def run(self, audio, condition, gain=None):
        """audio, condition: arrays of shape (T,) or (T, B), from zero state. Returns the outputs."""
        audio = np.asarray(audio, F32)
        squeeze = audio.ndim == 1
        if squeeze:
            audio = audio[:, None]
        condition = np.broadcast_to(np.asarray(condition, F32).reshape(len(audio), -1), audio.shape)
        if gain is not None:
            audio = (audio * np.broadcast_to(np.asarray(gain, F32).reshape(len(audio), -1), audio.shape)).astype(F32)
        out, _ = self.run_stateful(audio, condition, None)
        return out[:, 0] if squeeze else out

    def run_stateful(self, audio, condition, state):
        """audio, condition: (T, B) model inputs; state: (h, c) or None for zero state."""
        T, B = audio.shape
        H = self.hidden
        if state is None:
            state = (np.zeros((B, H), F32), np.zeros((B, H), F32))
        h, c = state
        out = np.empty((T, B), F32)
        zin = (audio[:, :, None] * self.wih[0] + condition[:, :, None] * self.wih[1] + self.b).astype(F32)
        sig, tnh = self.sigmoid, self.tanh
        for n in range(T):
            z = zin[n] + h @ self.whh
            i = sig(z[:, :H])
            f = sig(z[:, H:2 * H])
            g = tnh(z[:, 2 * H:3 * H])
            o = sig(z[:, 3 * H:])
            c = (f * c + i * g).astype(F32)
            h = (o * tnh(c)).astype(F32)
            out[n] = h @ self.wout + self.bout
        return out, (h, c)
