"""Training and held-out data for one amplifier channel: model inputs (clipped guitar times the
knob's input gain), conditioning values and the reference amplifier's output, all at 96 kHz."""

import os
import numpy as np

import guitar
import refamp

WORK_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "work")
CLIP_SECONDS = 5.0
TRAIN_CLIPS = 36
HELDOUT_CLIPS = 6


def knob_trajectory(rng, n):
    """Knob values held for a while and then moved, like a player turning the knob between
    phrases; ramps as fast as the plug-in's smoothing allows (0.1 s) and slower."""
    k = np.empty(n)
    pos = 0
    cur = rng.uniform(0, 1)
    while pos < n:
        hold = int(rng.uniform(0.2, 1.2) * guitar.FS)
        k[pos:pos + hold] = cur
        pos += hold
        if pos >= n:
            break
        nxt = rng.choice([0.0, 1.0]) if rng.random() < 0.15 else rng.uniform(0, 1)
        ramp = int(rng.uniform(0.1, 0.5) * guitar.FS)
        seg = np.linspace(cur, nxt, ramp, endpoint=False)
        k[pos:pos + ramp] = seg[:n - pos]
        pos += ramp
        cur = nxt
    return k[:n]


def make_clip(rng, amp, channel):
    n = int(CLIP_SECONDS * guitar.FS)
    di = guitar.performance(rng, CLIP_SECONDS)[:n]
    x = refamp.soft_clipper(di).astype(np.float64)
    k = knob_trajectory(rng, n)
    u = x * refamp.knob_input_gain(k, channel)
    y = amp.process(u, k)
    return u.astype(np.float32), k.astype(np.float32), y.astype(np.float32)


def build(channel, split, seed):
    path = os.path.join(WORK_DIR, f"{channel}_{split}.npz")
    if os.path.exists(path):
        d = np.load(path)
        return d["u"], d["k"], d["y"]
    os.makedirs(WORK_DIR, exist_ok=True)
    rng = np.random.default_rng(seed)
    amp = refamp.ReferenceAmp(channel)
    count = TRAIN_CLIPS if split == "train" else HELDOUT_CLIPS
    clips = [make_clip(rng, amp, channel) for _ in range(count)]
    u = np.stack([c[0] for c in clips])
    k = np.stack([c[1] for c in clips])
    y = np.stack([c[2] for c in clips])
    np.savez(path, u=u, k=k, y=y)
    return u, k, y


# The same guitar material for both channels (seeded alike), different for train and held-out.
SEEDS = {"train": 1001, "heldout": 2002}

if __name__ == "__main__":
    import sys, time
    for channel in sys.argv[1:] or ["NoPedal", "808Pedal"]:
        for split in ("train", "heldout"):
            t = time.time()
            u, k, y = build(channel, split, SEEDS[split])
            print(channel, split, u.shape, "peak in %.2f out %.2f" % (np.abs(u).max(), np.abs(y).max()),
                  "%.1fs" % (time.time() - t), flush=True)
