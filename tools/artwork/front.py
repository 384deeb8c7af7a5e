"""The amplifier's face: tolex cabinet, grille with chrome script, cream faceplate, lamps, toggles, knob, rail."""
import math

import numpy as np

import parts
import relief
import shapes
from parts import Canvas

W, H = 2430, 1740

POWER_RECT = (314, 597, 464, 583)
SWITCH1_RECT = (946, 840, 240, 236)
SWITCH2_RECT = (1266, 840, 252, 236)
LAMP1_RECT = (947, 615, 252, 225)
LAMP2_RECT = (1264, 617, 255, 223)
EGG_RECT = (2069, 1179, 92, 80)
REFL_LEFT = (0, 350, 229, 1237)
REFL_BOTTOM = (230, 1503, 743, 84)
KNOB_RECT = (1658, 664, 588, 546)

POWER_LAMP = (546, 705)
POWER_TOGGLE = (546, 960)
PEDAL_LAMP = (1067, 728)
PEDAL_TOGGLE = (1066, 952)
FX_LAMP = (1392, 729)
FX_TOGGLE = (1392, 952)
KNOB_CENTRE = (1952, 937)
EGG_LAMP = (2115, 1219)

RED = (1.0, 0.16, 0.05)
AMBER = (1.0, 0.55, 0.10)
GREEN = (0.35, 1.0, 0.30)
VIOLET = (0.75, 0.30, 1.0)

PLATE = (0.80, 0.755, 0.655)
INK = (0.105, 0.085, 0.075)
FACE_TOP = 14.0

FRONT_LIT_RECTS = [POWER_RECT, LAMP1_RECT, LAMP2_RECT, EGG_RECT, REFL_LEFT, REFL_BOTTOM]

# The tagline under the maker's name. The window lays it over the face as a picture of its own (cut from a face
# drawn with it, at TAGLINE_RECT) and leaves it out where its tall letters would be drawn less than 8 screen
# pixels high, a smear; at this size it shows from the app's start size (972 wide) up.
TAGLINE = "hand-wired neural tone"
TAGLINE_CENTRE = (1215, 1422)
TAGLINE_SIZE = 28
TAGLINE_TRACKING = 0.12
TAGLINE_RECT = (1004, 1400, 422, 38)


class State:
    def __init__(self, power_up=False, power_lit=False, lamp1=False, lamp2=False, sw1_up=False, sw2_up=False,
                 egg=False, knob=0.0, tagline=False):
        self.power_up, self.power_lit = power_up, power_lit
        self.tagline = tagline  # the tagline is a picture of its own, drawn on the face only for it
        self.lamp1, self.lamp2, self.sw1_up, self.sw2_up, self.egg = lamp1, lamp2, sw1_up, sw2_up, egg
        self.knob = knob  # radians, None for no knob

    def any_lit(self):
        return self.power_lit or self.lamp1 or self.lamp2 or self.egg


def grille(L, cv, x, y, w, h):
    """Oxblood basket-weave cloth with a gold thread."""
    m = cv.mask(shapes.fill_rrect(x, y, w, h, 24))
    xs, ys = cv.grid()
    p = 9.0
    u, v = (xs + ys) / p, (xs - ys) / p
    cu, cv_ = np.floor(u), np.floor(v)
    checker = ((cu + cv_) % 2).astype(np.float32)
    fu, fv = u - cu, v - cv_
    thread_u = np.sin(fu * math.pi) ** 0.7
    thread_v = np.sin(fv * math.pi) ** 0.7
    weave = checker * thread_v + (1 - checker) * thread_u
    gold = (((cu % 4) == 0) & (checker > 0.5)).astype(np.float32)
    base = np.array([0.20, 0.055, 0.045], np.float32)
    goldc = np.array([0.55, 0.42, 0.20], np.float32)
    alb = base[None, None] * (0.7 + 0.5 * weave[..., None]) * (1 - gold[..., None]) + \
        goldc[None, None] * (0.6 + 0.4 * weave[..., None]) * gold[..., None]
    L.paint(m, height=2.0 + weave * 1.6, albedo=alb, gloss=0.12, rough=10, metal=0.0)


def chrome_script(L, cv, font, text, x, y, size, base_h):
    m = cv.mask(shapes.fill_text(font, text, x, y, size, tracking=0.01))
    b = relief.bevel(m, cv.px(size * 0.045), "round")
    L.paint(m, height=base_h + 4 + b * size * 0.06, albedo=(0.95, 0.93, 0.88), gloss=1.2, rough=90, metal=1.0)
    return m


@parts.localised(lambda x0, y0, x1, y1, r, b: (min(x0, x1) - r - 2, min(y0, y1) - r - 2, max(x0, x1) + r + 2,
                                              max(y0, y1) + r + 2))
def chrome_rod(L, cv, x0, y0, x1, y1, r, base_h):
    def draw(ctx):
        ctx.set_line_width(r * 2)
        ctx.set_line_cap(1)
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
        ctx.stroke()
    m = cv.mask(draw)
    prof = relief.bevel(m, cv.px(r), "round")
    L.paint(m, height=base_h + prof * r, albedo=(0.90, 0.90, 0.92), gloss=1.2, rough=80, metal=1.0)


def lit_zone(cv, rects, feather):
    """Where lamp light may fall: the pictures that carry it, fading to nothing at their borders."""
    key = (cv.full_w, cv.full_h, tuple(rects), feather)
    if key not in _zones:
        full = Canvas(0, 0, cv.full_w, cv.full_h, cv.s)

        def draw(ctx):
            for (x, y, w, h) in rects:
                ctx.rectangle(x, y, w, h)
            ctx.fill()
        m = full.mask(draw) > 0.5
        # the canvas border is no edge of the zone
        padded = np.pad(m, 1, mode="edge")
        from scipy import ndimage
        d = ndimage.distance_transform_edt(padded)[1:-1, 1:-1]
        z = np.clip(d / (feather * cv.s), 0, 1)
        _zones[key] = (z * z * (3 - 2 * z)).astype(np.float32)
    return _zones[key][cv.y0:cv.y0 + cv.h, cv.x0:cv.x0 + cv.w]


_zones = {}


def key_light_falloff(xs, ys):
    """The key light is a lamp, not the sun: the panel is a little brighter up left than down right."""
    u = (xs - W / 2) / W
    v = (ys - H / 2) / H
    return (1.0 - 0.10 * u - 0.12 * v - 0.10 * (u * u + v * v)).astype(np.float32)


def build(cv, st, fonts):
    L = relief.Layers(cv.h, cv.w)
    L.grid = cv.grid()
    L.scale = cv.s
    L.falloff = key_light_falloff(*L.grid)
    bold, medium, regular = fonts["Bold"], fonts["Medium"], fonts["Regular"]

    parts.tolex(L, cv)
    parts.cabinet_edge(L, cv)

    # grille panel with gold welt and the chrome script
    grille(L, cv, 74, 54, 2282, 334)
    parts.piping(L, cv, 70, 50, 2290, 342, 30, radius=7)
    chrome_script(L, cv, bold, "Tonedial", 1215, 196, 200, 6)
    parts.plate(L, cv, 955, 292, 520, 62, 10, 10, (0.70, 0.56, 0.30), bevel=5, gloss=0.9, rough=50,
                         metal=0.8)
    parts.engrave(L, cv, shapes.fill_text(medium, "RZT 450 Gnarler", 1215, 323, 36, tracking=0.12), 1.6,
                  albedo=(0.12, 0.08, 0.04))
    for sx in (975, 1455):
        parts.screw(L, cv, sx, 323, r=8, angle=0.9 if sx < 1000 else 0.2)

    # side and bottom chrome trims that catch the pilot lamp
    chrome_rod(L, cv, 34, 430, 34, 1530, 9, 2)
    chrome_rod(L, cv, 34, 1540, 2396, 1540, 9, 2)
    chrome_rod(L, cv, 2396, 430, 2396, 1530, 9, 2)

    # the faceplate
    fx, fy, fw, fh = 90, 430, 2250, 1060
    parts.plate(L, cv, fx, fy, fw, fh, 26, FACE_TOP, PLATE, bevel=14, gloss=0.55, rough=38)
    # a printed hairline border inside the plate
    def border(ctx):
        shapes.rounded_rect(ctx, fx + 38, fy + 38, fw - 76, fh - 76, 16)
        ctx.set_line_width(3)
        ctx.stroke()
    parts.print_ink(L, cv, border, INK)
    for (sx, sy, a) in ((fx + 20, fy + 20, 0.3), (fx + fw - 20, fy + 20, 1.1), (fx + 20, fy + fh - 20, 0.7),
                        (fx + fw - 20, fy + fh - 20, 1.4)):
        parts.screw(L, cv, sx, sy, r=11, angle=a)

    # power: pilot jewel and bat toggle
    parts.jewel(L, cv, *POWER_LAMP, 46, RED, st.power_lit, FACE_TOP, intensity=1.0)
    parts.print_ink(L, cv, shapes.fill_text(bold, "POWER", POWER_TOGGLE[0], 1146, 38, tracking=0.18), INK)
    parts.print_ink(L, cv, shapes.fill_text(medium, "ON", POWER_TOGGLE[0] + 118, 870, 24, tracking=0.1), INK)
    parts.print_ink(L, cv, shapes.fill_text(medium, "OFF", POWER_TOGGLE[0] + 118, 1050, 24, tracking=0.1), INK)
    parts.bat_toggle(L, cv, *POWER_TOGGLE, 1 if st.power_up else -1, FACE_TOP, length=128, scale=1.0)

    # pedal and fx: jewels over mini toggles
    for (lamp, tog, col, lit, up, label) in ((PEDAL_LAMP, PEDAL_TOGGLE, AMBER, st.lamp1, st.sw1_up, "PEDAL"),
                                             (FX_LAMP, FX_TOGGLE, GREEN, st.lamp2, st.sw2_up, "FX")):
        parts.jewel(L, cv, *lamp, 36, col, lit, FACE_TOP)
        parts.bat_toggle(L, cv, *tog, 1 if up else -1, FACE_TOP, length=85, scale=0.72)
        parts.print_ink(L, cv, shapes.fill_text(bold, label, tog[0], 1118, 34, tracking=0.18), INK)

    # main knob: scale, the hidden eleventh lamp, the knob itself
    cx, cy = KNOB_CENTRE
    parts.scale_ticks(L, cv, cx, cy, 212, 230, 21, 300, INK, width=3.2, major_every=2,
                      labels=[str(i) for i in range(11)], font=bold, label_r=252, label_size=30)
    parts.jewel(L, cv, *EGG_LAMP, 17, VIOLET, st.egg, FACE_TOP, intensity=1.1, facets=6)
    if st.knob is not None:
        parts.skirted_knob(L, cv, cx, cy, st.knob, FACE_TOP)

    # the maker's name and tagline sit clear above the printed border (its bottom line runs at y 1452)
    parts.print_ink(L, cv, shapes.fill_text(medium, "TESSIK AUDIO", 1215, 1384, 30, tracking=0.42), INK)
    if st.tagline:
        parts.print_ink(L, cv, shapes.fill_text(regular, TAGLINE, *TAGLINE_CENTRE, TAGLINE_SIZE, tracking=TAGLINE_TRACKING),
                        (0.35, 0.30, 0.26))

    rail(L, cv)

    if st.any_lit():
        L.zone = lit_zone(cv, FRONT_LIT_RECTS, 46)
        if st.power_lit:
            L.lights.append((POWER_LAMP[0], POWER_LAMP[1], 60.0, np.array(RED) * 2.2, 52.0, 760.0))
        if st.lamp1:
            L.lights.append((PEDAL_LAMP[0], PEDAL_LAMP[1], 50.0, np.array(AMBER) * 1.3, 30.0, 160.0))
        if st.lamp2:
            L.lights.append((FX_LAMP[0], FX_LAMP[1], 50.0, np.array(GREEN) * 1.3, 30.0, 160.0))
        if st.egg:
            L.lights.append((EGG_LAMP[0], EGG_LAMP[1], 30.0, np.array(VIOLET) * 1.0, 18.0, 40.0))
    return L


def rail(L, cv):
    """Bottom control rail: dark anodised strip with meter slots and fader tracks."""
    ry = 1574
    parts.plate(L, cv, -40, ry, W + 80, H - ry + 40, 12, 10, (0.085, 0.085, 0.09), bevel=8, gloss=0.35, rough=22,
                metal=0.15)
    for sx in (26, W - 26):
        parts.screw(L, cv, sx, 1657, r=10, angle=0.3 + sx * 0.0007)
    for x0 in (126, 734):
        m = cv.mask(shapes.fill_rrect(x0, 1647, 450, 30, 8))
        b = relief.bevel(m, cv.px(4), "round")
        L.paint(m, height=10 - b * 6, albedo=(0.008, 0.008, 0.01), gloss=0.2, rough=20, metal=0.0)

        def ticks(ctx, x0=x0):
            ctx.set_line_width(2)
            for i in range(11):
                x = x0 + 22 + (450 - 44) * i / 10
                ctx.move_to(x, 1688)
                ctx.line_to(x, 1698 if i % 5 else 1704)
            ctx.stroke()
        parts.print_ink(L, cv, ticks, (0.55, 0.53, 0.50))


def render(st, fonts, window=None, s=1.0):
    """Shaded window (x, y, w, h) in output pixels; the whole canvas when window is None."""
    return parts.render_window(lambda cv: build(cv, st, fonts), window, s)
