#!/usr/bin/python3
"""Fails when anything crosses a text of the face, the back panel or the tuner.

    text_clear.py --fonts DIR

Builds both panels (lamps off, every lever position, the knobs as far as they turn) without shading them and
keeps, instead of painting, the outline of every text (printed, engraved or chrome) and of everything else
that lies on a panel: printed lines, ticks and boxes, screws, lamp bezels, toggles with their levers up and
down, the knobs with their pointers swept round, the chrome trims. A text and anything else (another text
included) may not come closer than CLEARANCE design pixels. Plates, cloth and tolex are what texts are
printed on and are not counted.

The tuner's body is built the same way; there the lamps, the note letter, the in-tune arrow, the mute key and
the reference pitch are pictures the display lays on the body at their places, and the edges of the window and
of its lip count as lines.
"""
import argparse
import math
import os
import sys

import numpy as np
from scipy import ndimage

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import back  # noqa: E402
import front  # noqa: E402
import make_artwork  # noqa: E402
import parts  # noqa: E402
import relief  # noqa: E402
import shapes  # noqa: E402
import tuner  # noqa: E402

S = 0.5            # output pixels per design pixel
CLEARANCE = 3.0    # design pixels kept free round every text
# The opaque pictures cut from a panel that the interface scales on their own and lays over the scaled panel
# (the back's toggles): their scaling repeats their border pixels outward, so a text within the filter's reach
# of a cut (3 / scale design pixels; 15 at the smallest window, a fifth of the design size) leaves a stray mark
# beside itself. A text keeps that far from the edges of such a picture, inside or out.
CROP_REACH = 15.0


class Recorder:
    def __init__(self):
        self.items = []  # (kind, label, mask): kind "text" or "part"

    def add(self, kind, label, mask):
        if mask is not None and mask.max() > 0.3:
            self.items.append((kind, label, mask > 0.3))


def disc(cv, cx, cy, r):
    return cv.mask(lambda ctx: (ctx.arc(cx, cy, r, 0, 2 * math.pi), ctx.fill()))


def rect(cv, x, y, w, h):
    return cv.mask(lambda ctx: (ctx.rectangle(x, y, w, h), ctx.fill()))


def instrument(rec):
    """Replaces drawing with recording; returns the originals so they can be put back."""
    saved = {}

    def patch(module, name, fn):
        saved[(module, name)] = getattr(module, name)
        setattr(module, name, fn)

    original_fill_text = shapes.fill_text

    def fill_text(font, text, *a, **k):
        draw = original_fill_text(font, text, *a, **k)
        draw.text = text
        return draw
    patch(shapes, "fill_text", fill_text)

    def inked(L, cv, draw, *a, **k):
        text = getattr(draw, "text", None)
        rec.add("text" if text else "part", text or "printed line", cv.mask(draw))
    patch(parts, "print_ink", inked)
    patch(parts, "engrave", inked)

    def chrome_script(L, cv, font, text, x, y, size, base_h):
        rec.add("text", text, cv.mask(original_fill_text(font, text, x, y, size, tracking=0.01)))
    patch(front, "chrome_script", chrome_script)

    def chrome_rod(L, cv, x0, y0, x1, y1, r, base_h):
        def draw(ctx):
            ctx.set_line_width(r * 2)
            ctx.set_line_cap(1)
            ctx.move_to(x0, y0)
            ctx.line_to(x1, y1)
            ctx.stroke()
        rec.add("part", "chrome trim", cv.mask(draw))
    patch(front, "chrome_rod", chrome_rod)

    # the parts by what they cover at any setting: a lever up or down, a pointer at any angle
    patch(parts, "screw", lambda L, cv, cx, cy, r=15, **k: rec.add("part", "screw", disc(cv, cx, cy, r + 3)))
    patch(parts, "jewel", lambda L, cv, cx, cy, r, *a, **k: rec.add("part", "lamp", disc(cv, cx, cy, r * 1.32)))

    def bat_toggle(L, cv, cx, cy, direction, base_h, length=150, scale=1.0, washer=True):
        m = disc(cv, cx, cy, (58 if washer else 44) * scale)
        m = np.maximum(m, rect(cv, cx - 15 * scale, cy - (length + 15) * scale, 30 * scale, 2 * (length + 15) * scale))
        rec.add("part", "toggle", m)
    patch(parts, "bat_toggle", bat_toggle)
    patch(parts, "skirted_knob", lambda L, cv, cx, cy, angle, base_h, rs=200, **k: rec.add("part", "knob", disc(cv, cx, cy, rs)))
    patch(parts, "chicken_head", lambda L, cv, cx, cy, *a, **k: rec.add("part", "knob", disc(cv, cx, cy, 118)))

    # what texts lie on, and the costly materials
    for name in ("tolex", "cabinet_edge", "piping", "plate"):
        patch(parts, name, lambda *a, **k: None)
    patch(front, "grille", lambda *a, **k: None)
    patch(relief.Layers, "paint", lambda self, cover, **k: None)
    return saved


def restore(saved):
    for (module, name), fn in saved.items():
        setattr(module, name, fn)


def crossings(rec, scale):
    """Pairs (text, other) closer than the clearance."""
    grow = max(1, int(math.ceil(CLEARANCE * scale)))
    found = []
    texts = [(i, label, m) for i, (kind, label, m) in enumerate(rec.items) if kind == "text"]
    for i, label, m in texts:
        near = ndimage.binary_dilation(m, iterations=grow)
        for j, (kind, other, o) in enumerate(rec.items):
            if j == i or (kind == "text" and j < i):
                continue
            overlap = int(np.count_nonzero(near & o))
            if overlap:
                found.append((label, other, overlap))
    return found


def check(name, build, crops=()):
    rec = Recorder()
    saved = instrument(rec)
    try:
        cv = parts.Canvas(0, 0, int(round(front.W * S)), int(round(front.H * S)), S)
        build(cv)
    finally:
        restore(saved)
    reach = max(1, int(round((CROP_REACH - CLEARANCE) * S)))
    for label, (x, y, w, h) in crops:
        rec.add("part", "the edge of the " + label + " picture", edge(rect(cv, x, y, w, h), reach))
    return report(name, rec, S)


def edge(mask, width):
    """The rim of a filled mask, `width` pixels each side of its outline."""
    inside = mask > 0.5
    return ndimage.binary_dilation(inside, iterations=width) & ~ndimage.binary_erosion(inside, iterations=width)


def check_tuner(fonts):
    rec = Recorder()
    saved = instrument(rec)
    windows = []  # filled shapes the legends are printed on or in: only their outlines count

    original_fill_rrect = shapes.fill_rrect

    def fill_rrect(*a, **k):
        draw = original_fill_rrect(*a, **k)
        draw.window = True
        return draw

    class RecordingCanvas(parts.Canvas):
        def mask(self, draw):
            m = super().mask(draw)
            text = getattr(draw, "text", None)
            if getattr(draw, "window", False):
                windows.append(m)
            else:
                rec.add("text" if text else "part", text or "printed line", m)
            return m

    def patch(module, name, fn):
        saved.setdefault((module, name), getattr(module, name))
        setattr(module, name, fn)
    patch(shapes, "fill_rrect", fill_rrect)
    patch(parts, "Canvas", RecordingCanvas)
    patch(parts, "engrave", lambda L, cv, draw, *a, **k: cv.mask(draw))
    patch(relief, "shade", lambda L: np.zeros(L.height.shape + (3,), np.float32))
    patch(tuner, "_brushed", lambda h, w, seed: np.zeros((h, w), np.float32))
    try:
        tuner.build_body(fonts)
    finally:
        restore(saved)

    w, h = tuner.BODY_W, tuner.BODY_H
    cv = parts.Canvas(0, 0, w, h, 1.0, full=(w, h))
    for m in windows:
        rec.add("part", "window edge", edge(m, 1).astype(np.float32))
    for j in range(len(tuner.LAMP_NAMES)):
        x, y, lw, lh = tuner.lamp_rect(j)
        rec.add("part", "lamp", rect(cv, x, y, lw, lh))
    for label, r in (("note letter", tuner.NOTE_RECT), ("in-tune arrow", tuner.ARROW_RECT),
                     ("mute key", tuner.MUTE_RECT), ("reference pitch", tuner.PITCH_RECT)):
        rec.add("part", label, rect(cv, *r))
    return report("tuner", rec, 1.0)


def report(name, rec, scale):
    texts = sum(1 for kind, _, _ in rec.items if kind == "text")
    problems = crossings(rec, scale)
    for label, other, overlap in problems:
        print(f"text_clear: {name}: '{label}' is crossed by {other} ({overlap} px)")
    print(f"text_clear: {name}: {texts} texts, {len(rec.items) - texts} other items, {len(problems)} crossings")
    return not problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--fonts", required=True)
    args = ap.parse_args()
    f = make_artwork.fonts(make_artwork.find_fonts(args.fonts))
    knobs = {key: 0.0 for key in make_artwork.back_rest_angles()}
    ok = check("face", lambda cv: front.build(cv, front.State(knob=0.0, tagline=True), f))
    ok &= check("back", lambda cv: back.build(cv, back.State(sync=1, pingpong=1, angles=knobs, pingpong_disabled=True), f),
                crops=(("sync toggle", back.SYNC_RECT), ("ping-pong toggle", back.PINGPONG_RECT)))
    ok &= check_tuner(f)
    if not ok:
        sys.exit(1)


if __name__ == "__main__":
    main()
