"""Error-to-signal ratio of a shipped amplifier document on the held-out audio against the
reference amplifier (overall, after pre-emphasis, and by knob range). Stability: stability.py.

    /usr/bin/python3 evaluate.py NoPedal 48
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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("channel")
    ap.add_argument("hidden", type=int)
    args = ap.parse_args()
    path = os.path.join(export.RESOURCE_DIR, export.AMP_DOCUMENTS[(args.channel, args.hidden)])
    state, _ = export.read_amp_document(path)
    net = lstm_np.NumpyLSTM(state)
    t0 = time.time()
    res = {"document": os.path.basename(path), "heldout": heldout_esr(net, args.channel)}
    print(args.channel, args.hidden, json.dumps(res["heldout"]), "%.0fs" % (time.time() - t0), flush=True)
    out_path = os.path.join(dataset.WORK_DIR, f"eval_{args.channel}_{args.hidden}.json")
    with open(out_path, "w") as f:
        json.dump(res, f, indent=1)


if __name__ == "__main__":
    main()
