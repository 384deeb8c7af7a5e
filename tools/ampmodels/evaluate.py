"""Figures for the shipped amplifier documents: error-to-signal ratio on the held-out audio against
the reference amplifier, and 60 s stability runs (silence, full-scale input, conditioning sweep).

    /usr/bin/python3 evaluate.py NoPedal 48 [--stability]
Writes work/eval_<channel>_<hidden>.json.
"""

import argparse
import json
import os
import time

import numpy as np

import dataset
import export
import lstm_np
import refamp

SEGMENT = 48000
WARM = 4800


def heldout_esr(net, channel):
    u, k, y = dataset.build(channel, "heldout", dataset.SEEDS["heldout"])
    # Cut every clip into 0.5 s segments, each run after the 50 ms of audio before it, so that
    # all segments go through in one batch; the first segment of a clip starts from zero state
    # like the reference.
    xs, ks, ts, keep = [], [], [], []
    for c in range(u.shape[0]):
        for s in range(0, u.shape[1], SEGMENT):
            a = max(0, s - WARM)
            pad = WARM - (s - a)
            seg = slice(a, s + SEGMENT)
            xs.append(np.concatenate([np.zeros(pad, np.float32), u[c, seg]]))
            ks.append(np.concatenate([np.full(pad, k[c, a], np.float32), k[c, seg]]))
            ts.append(y[c, s:s + SEGMENT])
    x = np.stack(xs, axis=1)
    kk = np.stack(ks, axis=1)
    out = net.run(x, kk)[WARM:]
    tgt = np.stack(ts, axis=1)
    knob = kk[WARM:]
    err = out - tgt
    res = {"esr": float(np.sum(err ** 2) / np.sum(tgt ** 2))}
    pe = lambda a: a[1:] - 0.85 * a[:-1]
    res["esr_pre_emphasis"] = float(np.sum(pe(err) ** 2) / np.sum(pe(tgt) ** 2))
    for lo, hi in ((0, 0.25), (0.25, 0.5), (0.5, 0.75), (0.75, 1.01)):
        m = (knob >= lo) & (knob < hi)
        res[f"esr_knob_{lo}_{min(hi, 1)}"] = float(np.sum(err[m] ** 2) / np.sum(tgt[m] ** 2))
    return res


def stability(net, channel, seconds=60):
    fs = refamp.MODEL_RATE
    n = int(seconds * fs)
    knobs = np.linspace(0, 1, 11, dtype=np.float32)
    t = np.arange(n) / fs
    full = refamp.soft_clipper(np.sin(2 * np.pi * 110 * t).astype(np.float32) * 4.0)  # driven into the clipper
    cols_x, cols_k, names = [], [], []
    for kv in knobs:
        g = np.float32(refamp.knob_input_gain(kv, channel))
        cols_x.append(np.zeros(n, np.float32)); cols_k.append(np.full(n, kv, np.float32)); names.append(f"silence_k{kv:.1f}")
        cols_x.append(full * g); cols_k.append(np.full(n, kv, np.float32)); names.append(f"full_scale_k{kv:.1f}")
    sweep = (0.5 - 0.5 * np.cos(2 * np.pi * t / seconds * 3)).astype(np.float32)  # 0 -> 1 -> 0 three times
    cols_x.append(full * refamp.knob_input_gain(sweep, channel).astype(np.float32)); cols_k.append(sweep)
    names.append("sweep_full_scale")
    cols_x.append(np.zeros(n, np.float32)); cols_k.append(sweep); names.append("sweep_silence")
    x = np.stack(cols_x, axis=1)
    kk = np.stack(cols_k, axis=1)
    del cols_x, cols_k
    out = np.empty_like(x)
    step = 96000
    # run in pieces, carrying state, to keep memory low
    h = c = None
    res = {}
    finite = np.ones(x.shape[1], bool)
    peak = np.zeros(x.shape[1])
    last_peak = np.zeros(x.shape[1])
    state = None
    for s in range(0, n, step):
        o, state = net.run_stateful(x[s:s + step], kk[s:s + step], state)
        finite &= np.all(np.isfinite(o), axis=0)
        peak = np.maximum(peak, np.max(np.abs(o), axis=0))
        if s + step >= n:
            last_peak = np.max(np.abs(o), axis=0)
    for i, name in enumerate(names):
        res[name] = {"finite": bool(finite[i]), "max_abs": float(peak[i]), "max_abs_last_second": float(last_peak[i])}
    return res


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("channel")
    ap.add_argument("hidden", type=int)
    ap.add_argument("--stability", action="store_true")
    ap.add_argument("--seconds", type=float, default=60)
    args = ap.parse_args()
    path = os.path.join(export.RESOURCE_DIR, export.AMP_DOCUMENTS[(args.channel, args.hidden)])
    state, _ = export.read_amp_document(path)
    net = lstm_np.NumpyLSTM(state)
    t0 = time.time()
    res = {"document": os.path.basename(path), "heldout": heldout_esr(net, args.channel)}
    print(args.channel, args.hidden, json.dumps(res["heldout"]), "%.0fs" % (time.time() - t0), flush=True)
    if args.stability:
        res["stability"] = stability(net, args.channel, args.seconds)
        bad = [k for k, v in res["stability"].items() if not v["finite"] or v["max_abs"] > 10]
        res["stable"] = not bad
        print(args.channel, args.hidden, "stable" if not bad else f"UNSTABLE: {bad}",
              "max |out| %.3f" % max(v["max_abs"] for v in res["stability"].values()), flush=True)
    out_path = os.path.join(dataset.WORK_DIR, f"eval_{args.channel}_{args.hidden}.json")
    with open(out_path, "w") as f:
        json.dump(res, f, indent=1)


if __name__ == "__main__":
    main()
