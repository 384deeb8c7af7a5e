"""Writers for the model documents the plug-in embeds, and for their golden vectors."""

import json
import os

import numpy as np

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
RESOURCE_DIR = os.path.join(ROOT, "resources", "models")
GOLDEN_DIR = os.path.join(ROOT, "tests", "data", "models")

# File names of the embedded amplifier documents (the resource names the amplifier looks up).
AMP_DOCUMENTS = {
    ("NoPedal", 48): "Gnarler_NoPedal_lemonjazz103epoch_299esr_0_0144bug_0_00248.json",
    ("NoPedal", 32): "Gnarler_NoPedal_devoteddew109_size32epoch_444esr_0_0152bug_0_0046_size32.json",
    ("808Pedal", 48): "Gnarler_808Pedal_vaguewater67epoch_814esr_0_0114bug_0_00624.json",
    ("808Pedal", 32): "Gnarler_808Pedal_royalblaze87_size32epoch_862esr_0_0121bug_0_00658_size32.json",
}
CABDYN_DOCUMENT = "Cab1960Vintage_best_data_2x16.json"


def fmt(v):
    """Shortest text that reads back as the same float32 value."""
    f = np.float32(v)
    if not np.isfinite(f):
        raise ValueError("non-finite weight")
    s = repr(float(f)) if f == 0 else np.format_float_positional(f, unique=True, trim="-") \
        if 1e-4 <= abs(f) < 1e6 else np.format_float_scientific(f, unique=True, trim="-")
    if s.endswith("."):
        s = s[:-1]
    return s


def nested(a):
    a = np.asarray(a, dtype=np.float32)
    if a.ndim == 0:
        return fmt(a)
    return "[" + ",".join(nested(x) for x in a) + "]"


def amp_document_text(state, hidden):
    """The conditioned-LSTM document: training metadata plus the PyTorch state dictionary."""
    model_data = {"model": "SimpleRNN", "input_size": 2, "skip": 0, "output_size": 1, "unit_type": "LSTM",
                  "num_layers": 1, "hidden_size": hidden, "bias_fl": True, "sample_rate": 96000,
                  "parameters": ["gain"]}
    shapes = {"rec.weight_ih_l0": (4 * hidden, 2), "rec.weight_hh_l0": (4 * hidden, hidden),
              "rec.bias_ih_l0": (4 * hidden,), "rec.bias_hh_l0": (4 * hidden,),
              "lin.weight": (1, hidden), "lin.bias": (1,)}
    parts = []
    for key, shape in shapes.items():
        t = np.asarray(state[key], dtype=np.float32)
        assert t.shape == shape, (key, t.shape, shape)
        parts.append(json.dumps(key) + ":" + nested(t))
    return '{"model_data":' + json.dumps(model_data, separators=(",", ":")) + ',"state_dict":{' + \
        ",".join(parts) + "}}\n"


def write_amp_document(state, channel, hidden):
    os.makedirs(RESOURCE_DIR, exist_ok=True)
    path = os.path.join(RESOURCE_DIR, AMP_DOCUMENTS[(channel, hidden)])
    text = amp_document_text(state, hidden)
    json.loads(text)
    with open(path + ".tmp", "w") as f:
        f.write(text)
    os.replace(path + ".tmp", path)
    return path


def cabdyn_document_text(layers):
    """RTNeural's dense-model form: kernels stored inputs x outputs, then the bias."""
    out = []
    for kernel, bias, act in layers:
        kernel = np.asarray(kernel, dtype=np.float32)
        out.append('{"type":"dense","activation":%s,"shape":[null,%d],"weights":[%s,%s]}'
                   % (json.dumps(act), kernel.shape[1], nested(kernel), nested(bias)))
    return '{"in_shape":[null,2],"layers":[' + ",".join(out) + "]}\n"


def write_cabdyn_document(layers):
    os.makedirs(RESOURCE_DIR, exist_ok=True)
    path = os.path.join(RESOURCE_DIR, CABDYN_DOCUMENT)
    text = cabdyn_document_text(layers)
    json.loads(text)
    with open(path, "w") as f:
        f.write(text)
    return path


def read_amp_document(path):
    with open(path) as f:
        doc = json.load(f)
    return {k: np.asarray(v, dtype=np.float32) for k, v in doc["state_dict"].items()}, doc["model_data"]


def write_golden(name, payload):
    os.makedirs(GOLDEN_DIR, exist_ok=True)
    path = os.path.join(GOLDEN_DIR, name)
    parts = []
    for key, value in payload.items():
        if isinstance(value, np.ndarray):
            parts.append(json.dumps(key) + ":" + nested(value))
        else:
            parts.append(json.dumps(key) + ":" + json.dumps(value))
    with open(path, "w") as f:
        f.write("{" + ",\n".join(parts) + "}\n")
    return path
