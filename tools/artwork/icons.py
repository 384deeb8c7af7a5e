"""The toolbar, menu and popup drawings (SVG with PNG twins), in the amplifier's cream, chrome and black."""
import math

from vector import Icon, Linear, Path, Radial

LIGHT = (0.80, 0.78, 0.74)
LIGHT_HOVER = (1.0, 0.97, 0.90)
CREAM = (0.85, 0.80, 0.70)
AMBER = (1.0, 0.62, 0.18)


def _tone(hover):
    return LIGHT_HOVER if hover else LIGHT


def _bezel(ic, cx, cy, r, hover, lit=None):
    """Round black button with a chrome rim, as the rail's buttons are."""
    rim = Path().circle(cx, cy, r)
    ic.fill(rim, Linear(cx - r, cy - r, cx + r, cy + r, [(0, (0.85, 0.85, 0.87)), (0.5, (0.35, 0.35, 0.37)),
                                                         (1, (0.75, 0.75, 0.77))]))
    face = Path().circle(cx, cy, r * 0.86)
    top = (0.20, 0.20, 0.21) if not hover else (0.27, 0.26, 0.25)
    ic.fill(face, Radial(cx - r * 0.3, cy - r * 0.4, r * 1.4, [(0, top), (1, (0.035, 0.035, 0.04))]))
    if lit is not None:
        ic.stroke(Path().circle(cx, cy, r * 0.93), lit, r * 0.07, 0.9)


def menu(w, h, hover, bezel=True):
    ic = Icon(w, h)
    cx, cy, r = w / 2, h / 2, min(w, h) * 0.47
    if bezel:
        _bezel(ic, cx, cy, r, hover, AMBER if hover else None)
    bw, bh = r * 0.95, r * 0.14
    tone = _tone(hover)
    for k in (-1, 0, 1):
        y = cy + k * r * 0.34 - bh / 2
        ic.fill(Path().rrect(cx - bw / 2, y, bw, bh, bh / 2),
                Linear(0, y, 0, y + bh, [(0, tone), (1, tuple(c * 0.75 for c in tone))]))
    return ic


def cabinet(w, h, kind, hover):
    """Speaker cabinet front: kind 1, 2 or 3 speakers layouts, 'off' crossed out, 'ir' an impulse response."""
    ic = Icon(w, h)
    tone = _tone(hover)
    x0, y0, cw, ch = w * 0.08, h * 0.10, w * 0.84, h * 0.80
    body = Path().rrect(x0, y0, cw, ch, h * 0.10)
    ic.fill(body, Linear(0, y0, 0, y0 + ch, [(0, (0.16, 0.16, 0.17)), (1, (0.05, 0.05, 0.055))]))
    ic.stroke(Path().rrect(x0, y0, cw, ch, h * 0.10), tone, h * 0.05)
    inner = (x0 + cw * 0.08, y0 + ch * 0.10, cw * 0.84, ch * 0.80)
    spk = []
    if kind in (1, "off"):
        spk = [(0.5, 0.5, 0.36)]
    elif kind == 2:
        spk = [(0.27, 0.5, 0.22), (0.73, 0.5, 0.22)]
    elif kind == 3:
        spk = [(0.27, 0.28, 0.2), (0.73, 0.28, 0.2), (0.27, 0.72, 0.2), (0.73, 0.72, 0.2)]
    ix, iy, iw, ih = inner
    for (u, v, rr) in spk:
        cx, cy, r = ix + u * iw, iy + v * ih, rr * min(iw, ih) * (1.25 if kind in (1, "off") else 1.1)
        ic.fill(Path().circle(cx, cy, r), Radial(cx - r * 0.3, cy - r * 0.3, r * 1.3,
                                                 [(0, tuple(c * 0.7 for c in tone)), (0.6, (0.18, 0.18, 0.19)),
                                                  (1, (0.08, 0.08, 0.085))]))
        ic.stroke(Path().circle(cx, cy, r), tone, h * 0.028)
        ic.fill(Path().circle(cx, cy, r * 0.32), Radial(cx - r * 0.1, cy - r * 0.1, r * 0.4,
                                                        [(0, tone), (1, tuple(c * 0.5 for c in tone))]))
    if kind == "off":
        ic.stroke(Path().move(w * 0.14, h * 0.84).line(w * 0.86, h * 0.16), (0.08, 0.08, 0.08), h * 0.13)
        ic.stroke(Path().move(w * 0.14, h * 0.84).line(w * 0.86, h * 0.16), (0.85, 0.28, 0.2) if hover else
                  (0.72, 0.22, 0.16), h * 0.07)
    if kind == "ir":
        p = Path().move(ix, iy + ih * 0.62)
        n = 40
        for i in range(1, n + 1):
            t = i / n
            x = ix + iw * t
            amp = math.exp(-t * 4.5) * math.cos(t * 38) * ih * 0.42 if t > 0.06 else ih * 0.55 * (t / 0.06)
            p.line(x, iy + ih * 0.62 - amp)
        ic.stroke(p, AMBER if hover else CREAM, h * 0.045)
    return ic


def ostrel_logo(w, h, font_bold, font_light):
    ic = Icon(w, h)
    cx, cy, r = h * 0.5, h * 0.5, h * 0.40
    ic.fill(Path().circle(cx, cy, r), Linear(cx - r, cy - r, cx + r, cy + r,
                                             [(0, (0.92, 0.92, 0.94)), (0.5, (0.55, 0.55, 0.58)), (1, (0.85, 0.85, 0.88))]))
    ic.fill(Path().circle(cx, cy, r * 0.78), (0.06, 0.06, 0.07))
    p = Path().move(cx - r * 0.62, cy)
    for i in range(1, 33):
        t = i / 32
        p.line(cx - r * 0.62 + t * r * 1.24, cy - math.sin(t * math.pi * 3) * r * 0.42 * math.sin(t * math.pi))
    ic.stroke(p, AMBER, h * 0.035)
    ic.fill(Path().raw(font_bold.svg_path("OSTREL", h * 1.02, h * 0.40, h * 0.34, anchor="left", tracking=0.06)),
            (0.90, 0.88, 0.84))
    ic.fill(Path().raw(font_light.svg_path("technology", h * 1.04, h * 0.74, h * 0.20, anchor="left",
                                           tracking=0.10)), (0.70, 0.68, 0.64))
    return ic


def rec_button(w, h, font, hover):
    ic = Icon(w, h)
    _pill(ic, w, h, hover)
    ic.fill(Path().circle(h / 2, h / 2, h * 0.30), (0.02, 0.02, 0.02))
    ic.fill(Path().raw(font.svg_path("REC", h * 0.92 + (w - h * 0.92) / 2, h / 2, h * 0.36, tracking=0.18)),
            _tone(hover))
    return ic


def _pill(ic, w, h, hover):
    ic.fill(Path().rrect(0.5, 0.5, w - 1, h - 1, h / 2 - 0.5),
            Linear(0, 0, 0, h, [(0, (0.80, 0.80, 0.82)), (0.5, (0.36, 0.36, 0.38)), (1, (0.70, 0.70, 0.72))]))
    ic.fill(Path().rrect(h * 0.08, h * 0.08, w - h * 0.16, h * 0.84, h * 0.42),
            Linear(0, 0, 0, h, [(0, (0.24, 0.23, 0.23) if hover else (0.17, 0.17, 0.18)), (1, (0.04, 0.04, 0.045))]))


REC_RED = (0xCD / 255, 0x37 / 255, 0x20 / 255)
FOLDER_GREY = (0xAE / 255, 0xAE / 255, 0xAE / 255)
FOLDER_GREY_HOVER = (0xEE / 255, 0xEE / 255, 0xEE / 255)


def rec_circle():
    """The record button's dot: one flat red disc filling its 35 x 35 box."""
    ic = Icon(35, 35)
    ic.fill(Path().circle(17.5, 17.5, 17.5), REC_RED)
    return ic


def folder(hover):
    """The recordings-folder button: a folder outline on a 99 x 76 box, grey, light grey while hovered."""
    w, h = 99, 76
    ic = Icon(w, h)
    t = 6.0
    m = t / 2
    outline = Path().move(m, m + 4).curve(m, m, m, m, m + 4, m).line(w * 0.36, m).line(w * 0.46, h * 0.17)
    outline.line(w - m - 4, h * 0.17).curve(w - m, h * 0.17, w - m, h * 0.17, w - m, h * 0.17 + 4)
    outline.line(w - m, h - m - 4).curve(w - m, h - m, w - m, h - m, w - m - 4, h - m)
    outline.line(m + 4, h - m).curve(m, h - m, m, h - m, m, h - m - 4).close()
    ic.stroke(outline, FOLDER_GREY_HOVER if hover else FOLDER_GREY, t)
    ic.stroke(Path().move(m, h * 0.33).line(w - m, h * 0.33), FOLDER_GREY_HOVER if hover else FOLDER_GREY, t)
    return ic


def tuner(w, h, on, hover=False):
    ic = Icon(w, h)
    cx, cy, r = w / 2, h / 2, w * 0.47
    green = (0.35, 1.0, 0.45)
    _bezel(ic, cx, cy, r, hover or on, green if on else None)
    tone = green if on else _tone(hover)
    # tuning fork
    fw = r * 0.16
    ic.stroke(Path().move(cx - r * 0.24, cy - r * 0.52).line(cx - r * 0.24, cy - r * 0.02)
              .curve(cx - r * 0.24, cy + r * 0.24, cx + r * 0.24, cy + r * 0.24, cx + r * 0.24, cy - r * 0.02)
              .line(cx + r * 0.24, cy - r * 0.52), tone, fw)
    ic.stroke(Path().move(cx, cy + r * 0.18).line(cx, cy + r * 0.58), tone, fw)
    return ic


def logo_emblem(w, h, bold, medium):
    """The maker's emblem for popup frames: chrome ring, black enamel, cream monogram, name below."""
    ic = Icon(w, h)
    cx, cy, r = w / 2, w * 0.46, w * 0.42
    ic.fill(Path().circle(cx, cy, r), Linear(cx - r, cy - r, cx + r, cy + r, [(0, (0.95, 0.95, 0.97)),
                                                                           (0.45, (0.45, 0.45, 0.48)),
                                                                           (0.55, (0.60, 0.60, 0.63)),
                                                                           (1, (0.90, 0.90, 0.92))]))
    ic.fill(Path().circle(cx, cy, r * 0.88), Radial(cx - r * 0.3, cy - r * 0.35, r * 1.4,
                                                    [(0, (0.20, 0.08, 0.07)), (1, (0.03, 0.02, 0.02))]))
    ic.stroke(Path().circle(cx, cy, r * 0.80), CREAM, r * 0.012)
    ic.fill(Path().raw(bold.svg_path("T", cx, cy, r * 1.15)), Linear(0, cy - r * 0.5, 0, cy + r * 0.5,
                                                                      [(0, (1.0, 0.93, 0.78)), (1, (0.72, 0.60, 0.40))]))
    ic.fill(Path().raw(medium.svg_path("TESSIK AUDIO", cx, h * 0.95, w * 0.085, tracking=0.22)), CREAM)
    return ic


def info(w, h):
    ic = Icon(w, h)
    c = w / 2
    ic.stroke(Path().circle(c, c, w * 0.42), LIGHT, w * 0.07)
    ic.fill(Path().circle(c, h * 0.30, w * 0.055), LIGHT)
    ic.fill(Path().rrect(c - w * 0.045, h * 0.41, w * 0.09, h * 0.33, w * 0.04), LIGHT)
    return ic


def close_button(w, h):
    ic = Icon(w, h)
    c, r = w / 2, w * 0.46
    _bezel(ic, c, c, r, False)
    d = r * 0.36
    for sgn in (1, -1):
        ic.stroke(Path().move(c - d, c - sgn * d).line(c + d, c + sgn * d), LIGHT, w * 0.08)
    return ic


def preset_icon(name, w, h, bold):
    """The preset bar's buttons: arrows, undo and redo, the A and B snapshots and the two copy buttons;
    the "_on" twin lights in amber."""
    on = name.endswith("_on")
    base = name[:-3] if on else name
    ic = Icon(w, h)
    tone = AMBER if on else LIGHT
    m = min(w, h)
    if base.startswith("preset_arrow_icon_"):
        d = 1 if base.endswith("_r") else -1
        cx = w / 2
        ic.stroke(Path().move(cx - d * w * 0.22, h * 0.28).line(cx + d * w * 0.22, h * 0.5)
                  .line(cx - d * w * 0.22, h * 0.72), tone, w * 0.16)
    elif base in ("undo_icon", "redo_icon"):
        cx, cy, r = w / 2, h * 0.66, m * 0.32
        # an arch over the top, the head on the left end for undo and on the right for redo
        ic.stroke(Path().arc(cx, cy, r, math.radians(200), math.radians(340)), tone, m * 0.10)
        a = math.radians(200 if base == "undo_icon" else 340)
        tx, ty = cx + r * math.cos(a), cy + r * math.sin(a)
        k = m * 0.17
        ic.fill(Path().move(tx - k, ty - k * 0.1).line(tx + k, ty - k * 0.1).line(tx, ty + k * 1.1).close(), tone)
    elif base in ("a_button", "b_button"):
        _pill(ic, w, h, on)
        letter = "A" if base == "a_button" else "B"
        ic.fill(Path().raw(bold.svg_path(letter, w / 2, h / 2, h * 0.50)), tone)
    elif base in ("copy_button", "copy_button2"):
        s = m * 0.46
        ic.stroke(Path().rrect(w * 0.20, h * 0.16, s, s, s * 0.15), tuple(c * 0.7 for c in tone), m * 0.07)
        ic.fill(Path().rrect(w * 0.36, h * 0.34, s, s, s * 0.15), (0.10, 0.10, 0.11))
        ic.stroke(Path().rrect(w * 0.36, h * 0.34, s, s, s * 0.15), tone, m * 0.07)
        if base == "copy_button2":
            x0, y0 = w * 0.36 + s / 2, h * 0.34 + s / 2
            ic.stroke(Path().move(x0 - s * 0.22, y0).line(x0 + s * 0.22, y0), tone, m * 0.06)
            ic.stroke(Path().move(x0 + s * 0.05, y0 - s * 0.17).line(x0 + s * 0.22, y0)
                      .line(x0 + s * 0.05, y0 + s * 0.17), tone, m * 0.06)
    else:
        return None
    return ic
