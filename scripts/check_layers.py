#!/usr/bin/env python3
"""Fails when a source folder includes a header of a folder above it.

The build gives each layer an include path that holds only its own and the lower folders, so
`#include "dsp/..."` written in modules/ does not compile. A quoted include is first looked up next to
the including file, though, and `"../../dsp/x.h"` reaches any folder from there; this reads every
include directive (any spacing around `#` and `include`, quoted or angled) and resolves it as the
preprocessor would, against the including file's folder (quoted only) and the given search folders.

    check_layers.py --root <repo> --layer modules= --layer dsp=modules,libs [--search libs/x/include]
                    [--edges]

Each --layer names a folder (relative to the root) and the folders its files may include besides
their own; a file belongs to the deepest declared folder that holds it. Headers that resolve to no file
inside the root (the standard library, JUCE, generated headers) are not edges. --edges prints every
folder-to-folder edge found, allowed or not, instead of only the faults.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".hh", ".hxx", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx", ".mm")

# A directive may be spread with spaces and tabs anywhere the preprocessor allows them, and may carry a
# comment after the name.
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(?:"([^"\n]+)"|<([^>\n]+)>)', re.MULTILINE)


def parse_layers(specs):
    layers = {}
    for spec in specs:
        folder, sep, allowed = spec.partition("=")
        if not sep or not folder:
            raise SystemExit(f"check_layers: --layer wants FOLDER=ALLOWED,..., not '{spec}'")
        folder = folder.strip("/")
        layers[folder] = {a.strip("/") for a in allowed.split(",") if a.strip()}
    for folder, allowed in layers.items():
        unknown = allowed - layers.keys()
        if unknown:
            raise SystemExit(f"check_layers: {folder} may use {', '.join(sorted(unknown))}, which no --layer declares")
    return layers


def layer_of(relative_path, layers):
    """The deepest declared folder holding this path (relative, with '/'), or None."""
    best = None
    for folder in layers:
        if relative_path == folder or relative_path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def resolve(including_file, name, quoted, search_dirs):
    """The real path of the file the preprocessor would open, or None."""
    candidates = []
    if quoted:
        candidates.append(os.path.join(os.path.dirname(including_file), name))
    candidates.extend(os.path.join(d, name) for d in search_dirs)
    for candidate in candidates:
        if os.path.isfile(candidate):
            return os.path.realpath(candidate)
    return None


def source_files(root, layers):
    for folder in sorted(layers):
        top = os.path.join(root, folder)
        if not os.path.isdir(top):
            raise SystemExit(f"check_layers: no folder {top}")
        for directory, subdirs, files in os.walk(top):
            subdirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.join(directory, name)
                    relative = os.path.relpath(path, root).replace(os.sep, "/")
                    # A deeper declared folder is walked as a layer of its own.
                    if layer_of(relative, layers) == folder:
                        yield path, relative, folder


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def check(root, layers, search):
    """Every include edge out of a declared folder: (file, line, written, from layer, to layer, allowed)."""
    root = os.path.realpath(root)
    search_dirs = [os.path.join(root, s) for s in search] or [root]
    edges = []
    for path, relative, folder in source_files(root, layers):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        # A backslash at a line's end joins it to the next before directives are read.
        text = text.replace("\\\r\n", "").replace("\\\n", "")
        for match in INCLUDE.finditer(text):
            quoted = match.group(1) is not None
            name = match.group(1) if quoted else match.group(2)
            target = resolve(path, name.strip(), quoted, search_dirs)
            if target is None:
                continue
            target_relative = os.path.relpath(target, root).replace(os.sep, "/")
            if target_relative.startswith("../"):
                continue
            target_layer = layer_of(target_relative, layers)
            if target_layer == folder:
                continue
            allowed = target_layer in layers[folder]
            written = f'"{name}"' if quoted else f"<{name}>"
            edges.append((relative, line_of(text, match.start()), written, folder,
                          target_layer or target_relative.split("/")[0], target_relative, allowed))
    return edges


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--layer", action="append", default=[], required=True)
    parser.add_argument("--search", action="append", default=[],
                        help="a folder the compiler searches, relative to the root (the root itself when none)")
    parser.add_argument("--edges", action="store_true")
    args = parser.parse_args(argv)

    layers = parse_layers(args.layer)
    edges = check(args.root, layers, args.search)

    if args.edges:
        counts = {}
        for _, _, _, source, target, _, allowed in edges:
            counts[(source, target, allowed)] = counts.get((source, target, allowed), 0) + 1
        for (source, target, allowed), n in sorted(counts.items()):
            print(f"{source} -> {target}: {n}{'' if allowed else '  (not allowed)'}")

    faults = [e for e in edges if not e[6]]
    for relative, line, written, source, target, target_relative, _ in faults:
        print(f"{relative}:{line}: {source}/ includes {written} ({target_relative}), "
              f"of {target}/, which it may not use", file=sys.stderr)
    if faults:
        print(f"check_layers: {len(faults)} include(s) go up the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
