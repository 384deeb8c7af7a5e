#!/usr/bin/env python3
"""The include check on a small tree of its own: every way of writing an include that climbs the layers
is caught, and what a folder may use is not."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import check_layers  # noqa: E402

RULES = [
    "libs=",
    "modules=libs",
    "dsp=modules,libs",
    "graph=modules,libs",
    "graph/editor=modules,graph,libs",
]
SEARCH = [".", "libs/kit/include"]

# Headers every case can reach. modules/core/dsp/local.h shadows nothing at the root: it shows that a quoted
# include is looked up next to the including file first.
TREE = {
    "libs/kit/include/kit/Kit.h": "",
    "libs/kit/src/Kit.cpp": '#include "kit/Kit.h"\n',
    "modules/core/Core.h": "",
    "modules/core/dsp/local.h": "",
    "dsp/amp/Amp.h": "",
    "graph/Graph.h": "",
    "graph/editor/Editor.h": "",
}

# (folder of the including file, what it writes, whether that is a fault)
CASES = [
    # A folder reaching up the layers, in every spelling the preprocessor accepts.
    ("modules/core", '#include "dsp/amp/Amp.h"', True),
    ("modules/core", "#include <dsp/amp/Amp.h>", True),
    ("modules/core", '#  include "dsp/amp/Amp.h"', True),
    ("modules/core", '# include "dsp/amp/Amp.h"', True),
    ("modules/core", '#include  "dsp/amp/Amp.h"', True),
    ("modules/core", '   #   include   <dsp/amp/Amp.h>   // the amp', True),
    ("modules/core", '#\tinclude\t"dsp/amp/Amp.h"', True),
    ("modules/core", '#include \\\n    "dsp/amp/Amp.h"', True),
    ("modules/core", '#include "../../dsp/amp/Amp.h"', True),
    ("modules/core", '#  include "../../dsp/amp/../amp/Amp.h"', True),
    ("modules/core", '#include "modules/../dsp/amp/Amp.h"', True),
    ("modules/core", '#include <modules/../dsp/amp/Amp.h>', True),
    ("modules/core", '#include "graph/Graph.h"', True),
    ("dsp/amp", '#include "../../graph/Graph.h"', True),
    # A deeper folder is a layer of its own: the graph may not use its editor.
    ("graph", '#include "graph/editor/Editor.h"', True),
    ("graph", '#include "editor/Editor.h"', True),
    ("libs/kit/src", '#include "../../../modules/core/Core.h"', True),
    # What each folder may use.
    ("dsp/amp", '#include "modules/core/Core.h"', False),
    ("dsp/amp", '#include "../../modules/core/Core.h"', False),
    ("dsp/amp", "#include <kit/Kit.h>", False),
    ("graph/editor", '#include "graph/Graph.h"', False),
    ("graph/editor", '#include "../Graph.h"', False),
    ("modules/core", '#include "Core.h"', False),
    ("modules/core", "#include <kit/Kit.h>", False),
    # Found next to the including file before the root is searched: this is modules' own header.
    ("modules/core", '#include "dsp/local.h"', False),
    # Headers outside the tree and ones that do not exist are no edges.
    ("modules/core", "#include <vector>", False),
    ("modules/core", '#include "JuceHeader.h"', False),
    ("modules/core", '#include "dsp/amp/Missing.h"', False),
    # Not directives.
    ("modules/core", '// #include "dsp/amp/Amp.h"', False),
    ("modules/core", 'const char* s = "#include \\"dsp/amp/Amp.h\\"";', False),
]


class CheckLayersTest(unittest.TestCase):
    def make_tree(self, root, extra):
        for relative, text in {**TREE, **extra}.items():
            path = os.path.join(root, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)

    def run_check(self, root):
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            status = check_layers.main(["--root", root]
                                       + [a for r in RULES for a in ("--layer", r)]
                                       + [a for s in SEARCH for a in ("--search", s)])
        return status, err.getvalue()

    def test_the_tree_alone_passes(self):
        with tempfile.TemporaryDirectory(prefix="check_layers_") as root:
            self.make_tree(root, {})
            status, err = self.run_check(root)
            self.assertEqual(status, 0, err)

    def test_each_form_of_include(self):
        for folder, directive, is_fault in CASES:
            with self.subTest(folder=folder, directive=directive):
                with tempfile.TemporaryDirectory(prefix="check_layers_") as root:
                    source = f"{folder}/Case.cpp"
                    self.make_tree(root, {source: f"// a case\n{directive}\nint x;\n"})
                    status, err = self.run_check(root)
                    if is_fault:
                        self.assertEqual(status, 1, f"not caught: {directive}")
                        self.assertIn(f"{source}:2:", err)
                    else:
                        self.assertEqual(status, 0, err)

    def test_every_fault_of_a_file_is_named_with_its_line(self):
        with tempfile.TemporaryDirectory(prefix="check_layers_") as root:
            self.make_tree(root, {"modules/core/Two.h": '#pragma once\n#include <dsp/amp/Amp.h>\n'
                                                        '#include "Core.h"\n#  include "../../graph/Graph.h"\n'})
            status, err = self.run_check(root)
            self.assertEqual(status, 1)
            self.assertIn("modules/core/Two.h:2:", err)
            self.assertIn("modules/core/Two.h:4:", err)
            self.assertIn("2 include(s) go up the layers", err)

    def test_a_rule_naming_an_undeclared_folder_is_refused(self):
        with tempfile.TemporaryDirectory(prefix="check_layers_") as root:
            self.make_tree(root, {})
            with self.assertRaises(SystemExit) as refused:
                check_layers.main(["--root", root, "--layer", "modules=dsp"])
            self.assertIn("which no --layer declares", str(refused.exception.code))


if __name__ == "__main__":
    unittest.main()
