"""Train one conditioned LSTM amplifier model (one channel, one hidden size) and export its document.

    /usr/bin/python3 train_amp.py NoPedal 48 --iterations 2400

The run is fully determined by its arguments (fixed seeds, fixed iteration count, single
thread); --minutes only caps the wall time, and a capped run exports the best model it reached.
"""

import argparse
import json
import math
import os
import time

import numpy as np
import torch

import dataset
import export

PRE_EMPHASIS = 0.85
WARMUP = 512       # samples run without gradient to settle the state before each window
CHUNK = 1024       # truncated back-propagation length
CHUNKS = 2         # chunks per window; the state carries between them
BATCH = 32
VAL_WINDOWS = 32
VAL_WARMUP = 1024
VAL_LENGTH = 4096


class AmpModel(torch.nn.Module):
    def __init__(self, hidden):
        super().__init__()
        self.rec = torch.nn.LSTM(2, hidden)
        self.lin = torch.nn.Linear(hidden, 1)
        with torch.no_grad():
            # forget gate bias of 1 so the cells hold their state from the start
            self.rec.bias_ih_l0[hidden:2 * hidden].fill_(1.0)
            self.rec.bias_hh_l0[hidden:2 * hidden].zero_()

    def forward(self, x, state=None):
        h, state = self.rec(x, state)
        return self.lin(h), state


def esr(pred, target, pre_emphasis=PRE_EMPHASIS):
    """Error-to-signal ratio, both signals through a first-order pre-emphasis (time axis 0)."""
    if pre_emphasis:
        pred = pred[1:] - pre_emphasis * pred[:-1]
        target = target[1:] - pre_emphasis * target[:-1]
    return ((target - pred) ** 2).sum() / ((target ** 2).sum() + 1e-10)


def windows(u, k, y, clips, starts, length):
    idx = starts[:, None] + np.arange(length)[None, :]
    x = np.stack([u[clips[:, None], idx], k[clips[:, None], idx]], axis=-1)  # B x T x 2
    t = y[clips[:, None], idx][..., None]
    return torch.from_numpy(np.ascontiguousarray(x.transpose(1, 0, 2))), \
        torch.from_numpy(np.ascontiguousarray(t.transpose(1, 0, 2)))


def validate(model, val):
    x, t = val
    with torch.no_grad():
        p, _ = model(x)
    p, t = p[VAL_WARMUP:], t[VAL_WARMUP:]
    return float(esr(p, t, 0.0)), float(esr(p, t))


def load_init(path):
    """Weights to continue from: a training checkpoint, or a shipped document when the checkpoints
    of an earlier run are gone (work/ is not committed)."""
    if path.endswith(".json"):
        state, _ = export.read_amp_document(path)
        return {kk: torch.from_numpy(vv) for kk, vv in state.items()}
    return torch.load(path)["state_dict"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("channel", choices=["NoPedal", "808Pedal"])
    ap.add_argument("hidden", type=int, choices=[48, 32])
    ap.add_argument("--iterations", type=int, default=2000)
    ap.add_argument("--minutes", type=float, default=1e9)
    ap.add_argument("--lr", type=float, default=4e-3)
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--eval-every", type=int, default=50)
    ap.add_argument("--stop-at", type=int, default=None,
                    help="stop after this iteration (the schedule still spans --iterations)")
    ap.add_argument("--init", default=None,
                    help="start from the weights of this checkpoint (.pt) or committed model document (.json)")
    args = ap.parse_args()

    torch.set_num_threads(1)
    # Debian's torch multiplies through the reference BLAS, which slows to a crawl on subnormal
    # numbers (a continued 808Pedal run stalled after 150 iterations); flushing them costs nothing.
    torch.set_flush_denormal(True)
    torch.manual_seed(args.seed)
    rng = np.random.default_rng(args.seed)

    u, k, y = dataset.build(args.channel, "train", dataset.SEEDS["train"])
    hu, hk, hy = dataset.build(args.channel, "heldout", dataset.SEEDS["heldout"])
    vrng = np.random.default_rng(99)
    vclips = vrng.integers(0, hu.shape[0], VAL_WINDOWS)
    vstarts = vrng.integers(0, hu.shape[1] - VAL_WARMUP - VAL_LENGTH, VAL_WINDOWS)
    val = windows(hu, hk, hy, vclips, vstarts, VAL_WARMUP + VAL_LENGTH)

    model = AmpModel(args.hidden)
    if args.init:
        model.load_state_dict(load_init(args.init))
    opt = torch.optim.Adam(model.parameters(), lr=args.lr)
    tag = f"{args.channel}_{args.hidden}"
    ckpt = os.path.join(dataset.WORK_DIR, tag + ".pt")
    log_path = os.path.join(dataset.WORK_DIR, tag + ".log.jsonl")
    log = open(log_path, "w")
    best = (math.inf, None)
    if args.init:
        # a continued run only replaces the exported document when it beats its starting point
        best = (validate(model, val)[0], None)
        print(tag, "starting from", args.init, "validation ESR", best[0], flush=True)
    t0 = time.time()
    length = WARMUP + CHUNK * CHUNKS
    it = 0
    for it in range(1, args.iterations + 1):
        # cosine decay with a short linear warm-up of the learning rate
        frac = it / args.iterations
        lr = args.lr * min(1.0, it / 50) * (0.02 + 0.98 * 0.5 * (1 + math.cos(math.pi * frac)))
        for g in opt.param_groups:
            g["lr"] = lr
        clips = rng.integers(0, u.shape[0], BATCH)
        starts = rng.integers(0, u.shape[1] - length, BATCH)
        x, t = windows(u, k, y, clips, starts, length)
        with torch.no_grad():
            _, state = model(x[:WARMUP])
        total = 0.0
        for c in range(CHUNKS):
            sl = slice(WARMUP + c * CHUNK, WARMUP + (c + 1) * CHUNK)
            p, state = model(x[sl], state)
            loss = esr(p, t[sl])
            opt.zero_grad()
            loss.backward()
            torch.nn.utils.clip_grad_norm_(model.parameters(), 1.0)
            opt.step()
            state = tuple(s.detach() for s in state)
            total += float(loss)
        elapsed = time.time() - t0
        capped = elapsed > args.minutes * 60 or (args.stop_at is not None and it >= args.stop_at)
        if it % args.eval_every == 0 or it == args.iterations or capped:
            v_plain, v_pe = validate(model, val)
            rec = {"it": it, "lr": lr, "train_esr_pe": total / CHUNKS, "val_esr": v_plain,
                   "val_esr_pe": v_pe, "seconds": round(elapsed, 1)}
            log.write(json.dumps(rec) + "\n")
            log.flush()
            print(tag, rec, flush=True)
            if v_plain < best[0] and np.isfinite(v_plain):
                state_dict = {kk: vv.detach().clone() for kk, vv in model.state_dict().items()}
                best = (v_plain, state_dict)
                torch.save({"state_dict": state_dict, "it": it, "val_esr": v_plain, "seconds": elapsed,
                            "args": vars(args)}, ckpt)
                export.write_amp_document({kk: vv.numpy() for kk, vv in state_dict.items()},
                                          args.channel, args.hidden)
        if capped:
            print(tag, "stopped at iteration", it, flush=True)
            break
    print(tag, "done, best validation ESR", best[0], "in %.1f min" % ((time.time() - t0) / 60), flush=True)


if __name__ == "__main__":
    main()
