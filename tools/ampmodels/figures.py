"""Collects the figures of the last training, evaluation and stability runs (work/) into the
Markdown table of README.md.

    /usr/bin/python3 figures.py
"""

import json
import os

import torch

import dataset
import export

BAR = {48: 0.02, 32: 0.04}


def load(name):
    path = os.path.join(dataset.WORK_DIR, name)
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return json.load(f)


def main():
    lines = ["| document | units | stage-2 iteration | stage-2 time | held-out ESR (bar) | ESR pre-emph. | ESR by knob 0-.25 / .25-.5 / .5-.75 / .75-1 | stable 60 s (max abs out) | fast-activation dev. |",
             "|---|---|---|---|---|---|---|---|---|"]
    st_all = []
    for (channel, hidden), name in export.AMP_DOCUMENTS.items():
        tag = f"{channel}_{hidden}"
        ev = load(f"eval_{tag}.json")
        st = load(f"stability_{tag}.json")
        ck_path = os.path.join(dataset.WORK_DIR, tag + ".pt")
        ck = torch.load(ck_path) if os.path.exists(ck_path) else None
        log_path = os.path.join(dataset.WORK_DIR, tag + ".log.jsonl")
        total = None
        if os.path.exists(log_path):
            recs = [json.loads(l) for l in open(log_path) if l.strip()]
            total = recs[-1]["seconds"] if recs else None
        gold = None
        gpath = os.path.join(export.GOLDEN_DIR, os.path.splitext(name)[0] + ".golden.json")
        if os.path.exists(gpath):
            with open(gpath) as f:
                gold = json.load(f)["fast_activation_max_deviation"]
        h = ev["heldout"] if ev else {}
        knobs = " / ".join("%.3f" % h[k] for k in ("esr_knob_0_0.25", "esr_knob_0.25_0.5", "esr_knob_0.5_0.75",
                                                    "esr_knob_0.75_1")) if h else "-"
        stable = "-"
        if st:
            stable = ("yes" if st["stable"] else "NO") + " (%.2f)" % max(v["max_abs"] for v in st["cases"].values())
            st_all.append((tag, st))
        lines.append("| %s | %d | %s | %s | %s (%.2f) | %s | %s | %s | %s |" % (
            channel, hidden,
            ck["it"] if ck else "-",
            "%.0f min" % (total / 60) if total else "-",
            "%.4f" % h["esr"] if h else "-", BAR[hidden],
            "%.4f" % h["esr_pre_emphasis"] if h else "-",
            knobs, stable, "%.1e" % gold if gold is not None else "-"))
    if st_all:
        lines.append("")
        lines.append("Stability, 60 s per case (max |out| over the run / in its last second):")
        lines.append("")
        cases = list(st_all[0][1]["cases"])
        lines.append("| document | " + " | ".join(cases) + " |")
        lines.append("|---|" + "---|" * len(cases))
        for tag, st in st_all:
            lines.append("| %s | " % tag + " | ".join("%.3f / %.4f" % (st["cases"][c]["max_abs"], st["cases"][c]["max_abs_last_second"])
                                                   for c in cases) + " |")
    cab = load("cabdyn_report.json")
    if cab:
        lines.append("")
        lines.append("Cabinet dynamics: fit relative MSE %.1e; trajectory ESR of the module output %.1e / %.1e / %.1e "
                     "and of the state path alone %.1e / %.1e / %.1e at 96 / 48 / 44.1 kHz; 60 s of silence and of a "
                     "full-scale driven square wave at 44.1 kHz stay finite (max |out| %.4f and %.2f); %.1f min to fit "
                     "and check." % (cab["fit_relative_mse"], cab["esr_output_96000"], cab["esr_output_48000"],
                                     cab["esr_output_44100"], cab["esr_state_96000"], cab["esr_state_48000"],
                                     cab["esr_state_44100"], cab["stable_silence_max_abs"],
                                     cab["stable_full_scale_max_abs"], cab["seconds_total"] / 60))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
