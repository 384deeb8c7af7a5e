"""Cabinet-dynamics model: a 2-16-16-1 tanh network giving the per-sample state increment of a
speaker-like, saturating and level-dependent follower of the driven cabinet signal.

The module runs, per sample x (already driven by +20 dB) with state s:
    f = net(x, s); y = s + f * (96000 / host rate); v = lowpass(y); s = v; out = (v - x) * amount + x
The reference defines the increment exactly (reference_increment below), so the network is fitted
directly on (x, s) -> increment pairs, then checked on whole trajectories against the reference.

    /usr/bin/python3 train_cabdyn.py
"""

import json
import math
import os
import time

import numpy as np
import torch

import dataset
import export
import guitar
import refamp

MODEL_RATE = 96000.0
LIMIT = 3.0           # the state saturates at about +-3 (the driven input reaches about +-12)
BIAS = 0.3            # asymmetric saturation, like a cone pushed off its rest position
BASE_RATE = 2 * math.pi * 2500.0 / MODEL_RATE


def saturate(x):
    return LIMIT * np.tanh((x + BIAS) / LIMIT) - LIMIT * math.tanh(BIAS / LIMIT)


def reference_increment(x, s):
    """State increment per 96 kHz sample: moves towards the saturated input, faster when the
    input pushes outwards than when it lets go (a soft, quick attack and a slower release)."""
    target = saturate(x)
    rate = BASE_RATE * (1.0 + 0.5 * np.tanh(2.0 * (np.abs(target) - np.abs(s))))
    return rate * (target - s)


def lowpass_coefficients(fs):
    fs = np.float32(fs)
    wc = np.float32(0.42) * fs * np.float32(6.2831855)
    t = np.float32(math.tan(float(wc / (np.float32(2) * fs))))
    k = wc / t
    g = np.float32(1) / (k / wc + np.float32(1))
    return g, g, (np.float32(1) - k / wc) * g  # b0, b1, a1


def run_dsp(increment, x, fs, amount=0.4):
    """The module's per-sample loop in single precision with the given increment function."""
    ratio = np.float32(MODEL_RATE / fs)
    b0, b1, a1 = lowpass_coefficients(fs)
    amount = np.float32(amount)
    s = np.float32(0)
    z1 = np.float32(0)
    out = np.empty(len(x), dtype=np.float32)
    for n, xn in enumerate(np.asarray(x, dtype=np.float32)):
        f = np.float32(increment(xn, s))
        y = s + f * ratio
        v = b0 * y + z1
        z1 = b1 * y - a1 * v
        s = v
        out[n] = (v - xn) * amount + xn
    return out


class CabDynNet(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.l1 = torch.nn.Linear(2, 16)
        self.l2 = torch.nn.Linear(16, 16)
        self.l3 = torch.nn.Linear(16, 1)

    def forward(self, x):
        return self.l3(torch.tanh(self.l2(torch.tanh(self.l1(x)))))


def numpy_net(layers):
    (w1, b1, _), (w2, b2, _), (w3, b3, _) = layers

    def f(x, s):
        h = np.tanh(np.array([x, s], dtype=np.float32) @ w1 + b1).astype(np.float32)
        h = np.tanh(h @ w2 + b2).astype(np.float32)
        return (h @ w3 + b3).astype(np.float32)[0]
    return f


def driven_material(seed, seconds):
    """Amplifier output (reference amp, knob spread) through a plain cabinet-like band-pass,
    then the module's +20 dB drive: what the cabinet-dynamics stage sees."""
    from scipy import signal
    rng = np.random.default_rng(seed)
    di = guitar.performance(rng, seconds)
    k = dataset.knob_trajectory(rng, len(di))
    u = refamp.soft_clipper(di).astype(np.float64) * refamp.knob_input_gain(k, "NoPedal")
    y = refamp.ReferenceAmp("NoPedal").process(u, k)
    sos = signal.butter(2, [90.0, 5000.0], btype="bandpass", fs=MODEL_RATE, output="sos")
    return (signal.sosfilt(sos, y) * 10.0 * 1.5).astype(np.float32)


def trajectory_states(x, fs):
    """States the reference system passes through (fitting points where they matter)."""
    ratio = MODEL_RATE / fs
    b0, b1, a1 = [float(c) for c in lowpass_coefficients(fs)]
    s, z1 = 0.0, 0.0
    states = np.empty(len(x))
    for n, xn in enumerate(x):
        states[n] = s
        y = s + reference_increment(xn, s) * ratio
        v = b0 * y + z1
        z1 = b1 * y - a1 * v
        s = v
    return states


def main():
    torch.set_num_threads(1)
    torch.manual_seed(11)
    rng = np.random.default_rng(11)
    t0 = time.time()
    x_train = driven_material(3003, 8.0)
    s_train = trajectory_states(x_train, MODEL_RATE)
    # points on real trajectories plus a uniform cover of the whole plane the state can reach
    ux = rng.uniform(-16, 16, 400000)
    us = rng.uniform(-4, 4, 400000)
    pick = rng.integers(0, len(x_train), 400000)
    xs = np.concatenate([ux, x_train[pick] + rng.normal(0, 0.05, 400000)])
    ss = np.concatenate([us, s_train[pick] + rng.normal(0, 0.05, 400000)])
    inputs = torch.tensor(np.stack([xs, ss], axis=1), dtype=torch.float32)
    targets = torch.tensor(reference_increment(xs, ss)[:, None], dtype=torch.float32)

    net = CabDynNet()
    opt = torch.optim.Adam(net.parameters(), lr=3e-3)
    steps = 12000
    for step in range(steps):
        for g in opt.param_groups:
            g["lr"] = 3e-3 * (0.01 + 0.99 * 0.5 * (1 + math.cos(math.pi * step / steps)))
        idx = torch.from_numpy(rng.integers(0, len(inputs), 4096))
        loss = ((net(inputs[idx]) - targets[idx]) ** 2).mean() / (targets[idx] ** 2).mean()
        opt.zero_grad()
        loss.backward()
        opt.step()
        if step % 2000 == 0:
            print("step", step, "relative mse %.2e" % float(loss), flush=True)

    with torch.no_grad():
        rel = float(((net(inputs) - targets) ** 2).mean() / (targets ** 2).mean())
    layers = [(net.l1.weight.detach().numpy().T, net.l1.bias.detach().numpy(), "tanh"),
              (net.l2.weight.detach().numpy().T, net.l2.bias.detach().numpy(), "tanh"),
              (net.l3.weight.detach().numpy().T, net.l3.bias.detach().numpy(), "")]
    layers = [(np.asarray(w, np.float32), np.asarray(b, np.float32), a) for w, b, a in layers]
    path = export.write_cabdyn_document(layers)
    train_seconds = time.time() - t0

    # Held-out trajectories at the model rate and at 48 kHz / 44.1 kHz (the state update scales).
    from scipy import signal
    x_held = driven_material(4004, 2.0)
    report = {"fit_relative_mse": rel, "train_seconds": round(train_seconds, 1)}
    net_f = numpy_net(layers)
    for fs in (96000, 48000, 44100):
        xh = x_held if fs == 96000 else signal.resample_poly(x_held, fs // 100, 960).astype(np.float32)
        ref = run_dsp(reference_increment, xh, fs)
        got = run_dsp(net_f, xh, fs)
        wet_ref = (ref - 0.6 * xh) / 0.4   # compare the state path alone, not the dry part
        wet_got = (got - 0.6 * xh) / 0.4
        report[f"esr_output_{fs}"] = float(np.sum((ref - got) ** 2) / np.sum(ref ** 2))
        report[f"esr_state_{fs}"] = float(np.sum((wet_ref - wet_got) ** 2) / np.sum(wet_ref ** 2))
    # Stability: silence, full-scale (driven) square wave, 60 s each at 44.1 kHz (largest step).
    for name, sig in (("silence", np.zeros(44100 * 60, np.float32)),
                      ("full_scale", np.sign(np.sin(2 * np.pi * 110 * np.arange(44100 * 60) / 44100))
                       .astype(np.float32) * 10.0)):
        out = run_dsp(net_f, sig, 44100)
        report[f"stable_{name}_max_abs"] = float(np.max(np.abs(out))) if np.all(np.isfinite(out)) else None
    report["seconds_total"] = round(time.time() - t0, 1)
    print(json.dumps(report, indent=1))
    with open(os.path.join(dataset.WORK_DIR, "cabdyn_report.json"), "w") as f:
        json.dump(report, f, indent=1)
    print("wrote", path)


if __name__ == "__main__":
    main()
