"""The metronome's drawings: the popup's 75 x 75 square buttons (note values, click sounds, speed trainer,
volume, each plain and lit, and the hover frame) and the toolbar icon in its idle, lit and swung frames.

Plain buttons are a dark outlined square with grey symbols; lit ones a filled light square with a darker
symbol, the greys the popup's widgets are drawn in.
"""
import math

import icons
from vector import Icon, Path

OUTLINE = (0x4E / 255, 0x4D / 255, 0x4B / 255)
SYMBOL = (0x95 / 255, 0x95 / 255, 0x95 / 255)
LIT_FACE = (0xD9 / 255, 0xD9 / 255, 0xD9 / 255)
LIT_SYMBOL = (0x6A / 255, 0x6A / 255, 0x6A / 255)
SIDE = 75.0


def hover_frame(w, h):
    ic = Icon(w, h)
    ic.stroke(Path().rrect(1, 1, w - 2, h - 2, 5), LIT_FACE, 2)
    return ic


def _square(w, h, lit):
    ic = Icon(w, h)
    if lit:
        ic.fill(Path().rrect(0, 0, w, h, 5), LIT_FACE)
    else:
        ic.stroke(Path().rrect(1.5, 1.5, w - 3, h - 3, 5), OUTLINE, 3)
    return ic, (LIT_SYMBOL if lit else SYMBOL)


def _note(ic, tone, x, y, s, flags=0):
    """One note: an oval head at (x, y), a stem and 0, 1 or 2 flags, s the head width."""
    head = Path()
    k = 0.5522847498
    rx, ry = s * 0.5, s * 0.36
    # a slightly tilted oval, drawn as an ellipse squashed around the head's centre
    head.move(x + rx, y).curve(x + rx, y + ry * k, x + rx * k, y + ry, x, y + ry)
    head.curve(x - rx * k, y + ry, x - rx, y + ry * k, x - rx, y)
    head.curve(x - rx, y - ry * k, x - rx * k, y - ry, x, y - ry)
    head.curve(x + rx * k, y - ry, x + rx, y - ry * k, x + rx, y).close()
    ic.fill(head, tone)
    top = y - s * 2.6
    ic.stroke(Path().move(x + rx - 0.9, y).line(x + rx - 0.9, top), tone, s * 0.16)
    for i in range(flags):
        fy = top + i * s * 0.55
        ic.stroke(Path().move(x + rx - 0.9, fy).curve(x + rx + s * 0.5, fy + s * 0.3, x + rx + s * 0.9, fy + s * 0.6,
                                                     x + rx + s * 0.55, fy + s * 1.1), tone, s * 0.16)
    return x + rx - 0.9, top


def note_icon(w, h, value, font=None, lit=False):
    """value: "quarter", "eight", "sixteenth" or "triplet" (with a "3" over the beam when a font is given)."""
    ic, tone = _square(w, h, lit)
    s = w * 0.17
    if value == "triplet":
        xs = [w * 0.27, w * 0.47, w * 0.67]
        tops = [_note(ic, tone, x, h * 0.70, s * 0.8) for x in xs]
        ic.stroke(Path().move(tops[0][0], tops[0][1]).line(tops[-1][0], tops[-1][1]), tone, s * 0.22)
        if font is not None:
            ic.fill(Path().raw(font.svg_path("3", w * 0.52, h * 0.18, h * 0.2)), tone)
        return ic
    if value == "quarter":
        _note(ic, tone, w * 0.45, h * 0.68, s)
        return ic
    # eighths and sixteenths as a beamed pair
    beams = 1 if value == "eight" else 2
    a = _note(ic, tone, w * 0.33, h * 0.70, s)
    b = _note(ic, tone, w * 0.63, h * 0.70, s)
    for i in range(beams):
        dy = i * s * 0.75
        ic.stroke(Path().move(a[0], a[1] + dy).line(b[0], b[1] + dy), tone, s * 0.26)
    return ic


def sound_icon(w, h, number, lit=False):
    """A speaker with one to three waves."""
    ic, tone = _square(w, h, lit)
    cy = h / 2
    body = Path().move(w * 0.22, cy - h * 0.09).line(w * 0.32, cy - h * 0.09).line(w * 0.45, cy - h * 0.2)
    body.line(w * 0.45, cy + h * 0.2).line(w * 0.32, cy + h * 0.09).line(w * 0.22, cy + h * 0.09).close()
    ic.fill(body, tone)
    for i in range(number):
        r = w * (0.1 + 0.09 * i)
        ic.stroke(Path().arc(w * 0.47, cy, r, -math.pi / 4, math.pi / 4), tone, w * 0.04)
    return ic


def trainer_icon(w, h, lit=False):
    """A speedometer: an arc of ticks and a needle swung to the right."""
    ic, tone = _square(w, h, lit)
    cx, cy, r = w / 2, h * 0.62, w * 0.3
    ic.stroke(Path().arc(cx, cy, r, math.pi, 2 * math.pi), tone, w * 0.045)
    for i in range(5):
        a = math.pi + i * math.pi / 4
        ic.stroke(Path().move(cx + math.cos(a) * r * 0.72, cy + math.sin(a) * r * 0.72)
                  .line(cx + math.cos(a) * r * 0.86, cy + math.sin(a) * r * 0.86), tone, w * 0.03)
    a = math.pi * 1.72
    ic.stroke(Path().move(cx, cy).line(cx + math.cos(a) * r * 0.8, cy + math.sin(a) * r * 0.8), tone, w * 0.045)
    ic.fill(Path().circle(cx, cy, w * 0.05), tone)
    return ic


def volume_icon(w, h, lit=False):
    """Three fader bars of rising height."""
    ic, tone = _square(w, h, lit)
    base = h * 0.74
    for i, frac in enumerate((0.22, 0.36, 0.5)):
        x = w * (0.3 + 0.16 * i)
        ic.fill(Path().rrect(x, base - h * frac, w * 0.09, h * frac, w * 0.02), tone)
    return ic


def toolbar_icon(w, h, frame):
    """The toolbar metronome in the rail's round black button: frame "off", "on" (lit, arm to the left) or
    "right" (lit, arm swung to the right)."""
    ic = Icon(w, h)
    cx, cy, r = w / 2, h / 2, min(w, h) * 0.47
    lit = frame != "off"
    icons._bezel(ic, cx, cy, r, lit, icons.AMBER if lit else None)
    tone = icons.AMBER if lit else icons.LIGHT
    body = Path().move(cx - r * 0.34, cy + r * 0.5).line(cx - r * 0.12, cy - r * 0.52)
    body.line(cx + r * 0.12, cy - r * 0.52).line(cx + r * 0.34, cy + r * 0.5).close()
    ic.stroke(body, tone, r * 0.09)
    pivot = (cx, cy + r * 0.3)
    angle = math.radians(-22 if frame != "right" else 22)
    tip = (pivot[0] + math.sin(angle) * r * 0.85, pivot[1] - math.cos(angle) * r * 0.85)
    ic.stroke(Path().move(*pivot).line(*tip), tone, r * 0.08)
    wx, wy = pivot[0] + math.sin(angle) * r * 0.48, pivot[1] - math.cos(angle) * r * 0.48
    ic.fill(Path().rrect(wx - r * 0.1, wy - r * 0.07, r * 0.2, r * 0.14, r * 0.03), tone)
    return ic


def drawing(ident, w, h, font=None):
    """The metronome drawing for a manifest identifier, or None when the name is not the metronome's."""
    base = ident.rsplit("_", 1)[0]
    lit = base.endswith("_on")
    if base == "button_hover":
        return hover_frame(w, h)
    if base.startswith("note_"):
        return note_icon(w, h, base[len("note_"):], font)
    if base.startswith("sound_") and base.endswith("_button"):
        return sound_icon(w, h, int(base.split("_")[1]))
    if base.startswith("speed_trainer_button"):
        return trainer_icon(w, h, lit)
    if base.startswith("volume_button"):
        return volume_icon(w, h, lit)
    if base == "metronome_button_off":
        return toolbar_icon(w, h, "off")
    if base == "metronome_button_on":
        return toolbar_icon(w, h, "on")
    if base == "metronome_active_right":
        return toolbar_icon(w, h, "right")
    return None
