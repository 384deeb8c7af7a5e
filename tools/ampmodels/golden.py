"""Golden vectors: a short input through each shipped document, computed by PyTorch (amplifier
models) or by the reference loop in single precision (cabinet dynamics), for the C++ tests.

    /usr/bin/python3 golden.py

Amplifier file (tests/data/models/<document stem>.golden.json), one JSON object:
    "document":    file name of the model document under resources/models/
    "hidden_size": 48 or 32
    "tolerance":   largest allowed |C++ output - "output"| per sample: 1e-4 for 48 units, 1e-3 for
                   32 units unless the 32-unit fast activations alone already take this network
                   near or past that (then 1.25 x their deviation, rounded, at most 5e-3)
    "input":       N audio samples (the model-rate block handed to the model)
    "input_gain":  N linear input gains (what the engine's input-gain smoother hands the model)
    "condition":   N conditioning values (a ramp 0 -> 1)
    "output":      N model outputs, state starting at zero (no warm-up), sample n's model input
                   being (input[n] * input_gain[n], condition[n])
    "output_fast_activations": N outputs of the same network evaluated in single precision with
                   the plug-in's fast sigmoid and tanh (lstm_np.py), which an implementation of
                   those activations must match within "fast_activation_tolerance" (1e-4)
    "fast_activation_max_deviation": max |output_fast_activations - output|, i.e. how far the
                   fast activations alone take this network from PyTorch
"""

import json
import os

import numpy as np
import torch

import export
import guitar
import lstm_np
import refamp
import train_cabdyn

N = 4096
TOLERANCE = {48: 1e-4, 32: 1e-3}
FAST_TOLERANCE = 1e-4


def test_input(seed=5150):
    """The busiest 4096-sample stretch of some plucked material, clipped like in the plug-in."""
    rng = np.random.default_rng(seed)
    di = guitar.performance(rng, 6.0)
    energy = np.convolve(di ** 2, np.ones(N), mode="valid")
    start = int(np.argmax(energy))
    seg = di[start:start + N]
    seg = seg / np.max(np.abs(seg)) * 0.8
    return refamp.soft_clipper(seg)


def torch_output(state, audio, gain, cond):
    hidden = state["rec.weight_hh_l0"].shape[1]
    rec = torch.nn.LSTM(2, hidden)
    lin = torch.nn.Linear(hidden, 1)
    with torch.no_grad():
        for name in ("weight_ih_l0", "weight_hh_l0", "bias_ih_l0", "bias_hh_l0"):
            getattr(rec, name).copy_(torch.from_numpy(state["rec." + name]))
        lin.weight.copy_(torch.from_numpy(state["lin.weight"]))
        lin.bias.copy_(torch.from_numpy(state["lin.bias"]))
        x = torch.from_numpy(np.stack([(audio * gain).astype(np.float32), cond], axis=1)[:, None, :])
        h, _ = rec(x)
        return lin(h)[:, 0, 0].numpy().astype(np.float32)


def amp_golden(channel, hidden):
    name = export.AMP_DOCUMENTS[(channel, hidden)]
    state, meta = export.read_amp_document(os.path.join(export.RESOURCE_DIR, name))
    assert meta["hidden_size"] == hidden
    audio = test_input()
    cond = np.linspace(0.0, 1.0, N, dtype=np.float32)
    gain = refamp.knob_input_gain(cond, channel).astype(np.float32)
    out = torch_output(state, audio, gain, cond)
    fast = lstm_np.NumpyLSTM(state, hidden).run(audio, cond, gain)
    dev_fast = float(np.max(np.abs(fast - out)))
    tolerance = TOLERANCE[hidden]
    if hidden == 32 and dev_fast > 0.8 * tolerance:
        # The 32-unit activations (tanh off by up to 2.2e-4) alone can take a network further than
        # 1e-3 from PyTorch; allow what they need, with a margin, up to the test's hard limit.
        tolerance = float("%.0e" % (1.25 * dev_fast + 0.5e-3))
        assert tolerance <= 5e-3, (name, dev_fast)
    payload = {"document": name, "hidden_size": hidden, "channel": channel, "sample_rate": 96000,
               "tolerance": tolerance, "fast_activation_tolerance": FAST_TOLERANCE,
               "fast_activation_max_deviation": dev_fast,
               "input": audio, "input_gain": gain, "condition": cond, "output": out,
               "output_fast_activations": fast}
    path = export.write_golden(os.path.splitext(name)[0] + ".golden.json", payload)
    print(path, "fast-activation dev %.2e (tolerance %.0e), output peak %.3f"
          % (dev_fast, tolerance, np.max(np.abs(out))))
    return dev_fast


def cabdyn_golden():
    """Cabinet-dynamics file (tests/data/models/Cab1960Vintage_best_data_2x16.golden.json):
        "document", "tolerance"
        "network_input":  M x 2 pairs (driven sample, state) for the bare network
        "network_output": M network outputs
        "runs": list of {"sample_rate", "amount", "input" (driven samples, i.e. after the +20 dB
                drive), "output" (the channel DSP's output from a reset state)}"""
    with open(os.path.join(export.RESOURCE_DIR, export.CABDYN_DOCUMENT)) as f:
        doc = json.load(f)
    layers = [(np.asarray(l["weights"][0], np.float32), np.asarray(l["weights"][1], np.float32), l["activation"])
              for l in doc["layers"]]
    net = train_cabdyn.numpy_net(layers)
    rng = np.random.default_rng(77)
    pairs = np.stack([rng.uniform(-14, 14, 64), rng.uniform(-4, 4, 64)], axis=1).astype(np.float32)
    net_out = np.array([net(a, b) for a, b in pairs], np.float32)
    audio = (test_input(6160)[:2048] * 10.0).astype(np.float32)  # after the module's +20 dB drive
    runs = []
    for fs, amount in ((96000, 0.4), (48000, 0.4), (44100, 1.0)):
        out = train_cabdyn.run_dsp(net, audio, fs, amount)
        runs.append({"sample_rate": fs, "amount": amount, "input": audio, "output": out})
    path = os.path.join(export.GOLDEN_DIR, "Cab1960Vintage_best_data_2x16.golden.json")
    parts = ['"document":' + json.dumps(export.CABDYN_DOCUMENT), '"tolerance":1e-4',
             '"network_input":' + export.nested(pairs), '"network_output":' + export.nested(net_out)]
    run_texts = []
    for r in runs:
        run_texts.append('{"sample_rate":%d,"amount":%s,"input":%s,\n"output":%s}'
                         % (r["sample_rate"], export.fmt(r["amount"]), export.nested(r["input"]),
                            export.nested(r["output"])))
    parts.append('"runs":[' + ",\n".join(run_texts) + "]")
    os.makedirs(export.GOLDEN_DIR, exist_ok=True)
    with open(path, "w") as f:
        f.write("{" + ",\n".join(parts) + "}\n")
    json.load(open(path))
    print(path)


if __name__ == "__main__":
    import sys
    which = sys.argv[1:] or ["amp", "cab"]
    torch.set_num_threads(1)
    if "amp" in which:
        for (channel, hidden) in export.AMP_DOCUMENTS:
            amp_golden(channel, hidden)
    for arg in which:
        if "_" in arg:  # one document, e.g. NoPedal_48
            channel, hidden = arg.split("_")
            amp_golden(channel, int(hidden))
    if "cab" in which:
        cabdyn_golden()
