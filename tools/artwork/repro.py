#!/usr/bin/python3
"""Runs make_artwork.py twice into scratch folders and fails unless every file is byte-for-byte the same.

    repro.py --manifest tools/uiart/manifest.csv --fonts DIR            # the whole set (a few minutes)
    repro.py --manifest tools/uiart/manifest.csv --fonts DIR --subset   # the quick subset the test suite runs
"""
import argparse
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--manifest", required=True)
    ap.add_argument("--fonts", required=True)
    ap.add_argument("--subset", action="store_true")
    ap.add_argument("--jobs", default="2")
    args = ap.parse_args()
    scratch = tempfile.mkdtemp(prefix="artwork-repro-%d-" % os.getpid())
    try:
        outs = []
        for run in ("a", "b"):
            out = os.path.join(scratch, run)
            cmd = [sys.executable, os.path.join(HERE, "make_artwork.py"), "--manifest", args.manifest,
                   "--fonts", args.fonts, "--out", out, "--jobs", args.jobs if run == "a" else "1"]
            if args.subset:
                cmd.append("--subset")
            subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
            outs.append(out)
        names = sorted(os.listdir(outs[0]))
        if names != sorted(os.listdir(outs[1])):
            sys.exit("repro: the two runs wrote different file lists")
        if not names:
            sys.exit("repro: nothing was written")
        _, mismatch, errors = filecmp.cmpfiles(outs[0], outs[1], names, shallow=False)
        if mismatch or errors:
            sys.exit("repro: files differ between runs: " + ", ".join(mismatch + errors))
        print(f"repro: {len(names)} files identical over two runs")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
