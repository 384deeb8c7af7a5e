"""60 s stability runs of a shipped amplifier document: silence and full-scale input (a 110 Hz sine
driven hard into the clipper, times the knob's input gain) at knob 0, 0.5 and 1 and during a
0 -> 1 -> 0 knob sweep; reports finiteness and peak output. Runs the C helper stability.c.

    /usr/bin/python3 stability.py NoPedal 48 [seconds]
"""

import json
import os
import subprocess
import sys

import numpy as np

import dataset
import export
import refamp

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    channel, hidden = sys.argv[1], int(sys.argv[2])
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 60.0
    exe = os.path.join(dataset.WORK_DIR, "stability")
    if not os.path.exists(exe):
        subprocess.check_call(["cc", "-O3", "-ffast-math", "-fno-finite-math-only", "-o", exe,
                               os.path.join(HERE, "stability.c"), "-lm"])
    state, _ = export.read_amp_document(os.path.join(export.RESOURCE_DIR, export.AMP_DOCUMENTS[(channel, hidden)]))
    weights = os.path.join(dataset.WORK_DIR, f"weights_{channel}_{hidden}.bin")
    with open(weights, "wb") as f:
        for key in ("rec.weight_ih_l0", "rec.weight_hh_l0"):
            f.write(np.ascontiguousarray(state[key], np.float32).tobytes())
        f.write((state["rec.bias_ih_l0"] + state["rec.bias_hh_l0"]).astype(np.float32).tobytes())
        f.write(state["lin.weight"][0].astype(np.float32).tobytes())
        f.write(state["lin.bias"].astype(np.float32).tobytes())
    lo, hi = refamp.INPUT_GAIN_RANGE_DB[channel]
    # the eight cases run as parallel processes
    procs = [subprocess.Popen([exe, weights, str(hidden), str(seconds), str(lo), str(hi), str(case)],
                              stdout=subprocess.PIPE, text=True) for case in range(8)]
    out = "".join(p.communicate()[0] for p in procs)
    res = {}
    for line in out.splitlines():
        name, finite, peak, last = line.split()
        res[name] = {"finite": finite == "1", "max_abs": float(peak), "max_abs_last_second": float(last)}
    res = {"seconds": seconds, "cases": res,
           "stable": all(v["finite"] and v["max_abs"] < 10 for v in res.values())}
    print(channel, hidden, json.dumps(res))
    with open(os.path.join(dataset.WORK_DIR, f"stability_{channel}_{hidden}.json"), "w") as f:
        json.dump(res, f, indent=1)


if __name__ == "__main__":
    main()
