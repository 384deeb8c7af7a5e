#!/usr/bin/python3
"""Writes flat-colour stand-ins for every picture of the interface's manifest.

Usage: make_test_art.py <manifest.csv> <output folder>

Each present picture row becomes one file named after its identifier: a single flat colour at the row's
exact size (RGBA when the row has alpha, RGB otherwise); each SVG row a flat rectangle whose view box has
the row's aspect. Fonts and absent names are skipped. Output is byte for byte the same on every run, and
files that already hold the right bytes are left untouched so the build does not re-embed them.
"""

import csv
import hashlib
import io
import os
import sys

from PIL import Image


def file_name(identifier):
    stem, _, ext = identifier.rpartition("_")
    return f"{stem}.{ext}"


def colour_for(identifier):
    # A stable colour per picture: two pictures of one place (on/off, hover) still look different.
    digest = hashlib.sha256(identifier.encode()).digest()
    return tuple(64 + b % 160 for b in digest[:3])


def picture_bytes(row):
    width, height = int(row["width"]), int(row["height"])
    colour = colour_for(row["identifier"])
    out = io.BytesIO()
    if row["format"] == "jpg":
        Image.new("RGB", (width, height), colour).save(out, "JPEG", quality=90)
    elif row["alpha"] == "yes":
        Image.new("RGBA", (width, height), colour + (200,)).save(out, "PNG", optimize=True)
    else:
        Image.new("RGB", (width, height), colour).save(out, "PNG", optimize=True)
    return out.getvalue()


def svg_bytes(row):
    width, height = float(row["width"]), float(row["height"])
    r, g, b = colour_for(row["identifier"])
    text = (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {width:g} {height:g}" '
            f'width="{width:g}" height="{height:g}">'
            f'<rect x="0" y="0" width="{width:g}" height="{height:g}" fill="#{r:02x}{g:02x}{b:02x}"/></svg>\n')
    return text.encode()


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, "rb") as existing:
            if existing.read() == data:
                return
    with open(path, "wb") as fh:
        fh.write(data)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    manifest, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    with open(manifest, newline="") as fh:
        for row in csv.DictReader(fh):
            if row["present"] != "yes" or row["format"] == "ttf":
                continue
            data = svg_bytes(row) if row["format"] == "svg" else picture_bytes(row)
            write_if_changed(os.path.join(out_dir, file_name(row["identifier"])), data)


if __name__ == "__main__":
    main()
