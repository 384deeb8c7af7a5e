"""The amplifier's back: vented chassis strip, serial plate, the effects plate with six knobs and two toggles."""
import math

import numpy as np

import parts
import relief
import shapes
from front import lit_zone, rail

REVERB_LAMP_RECT = (112, 371, 366, 288)
DELAY_LAMP_RECT = (810, 371, 288, 288)
SYNC_RECT = (1049, 1129, 222, 198)
PINGPONG_RECT = (1537, 1129, 222, 198)

REVERB_LAMP = (295, 515)
DELAY_LAMP = (954, 515)
KNOBS = {  # strip -> places (top-left of the 324 x 324 frame)
    "dial1": [(379, 587), (379, 1023)],
    "dial2": [(996, 587)],
    "dial3": [(1499, 587), (1990, 587)],
}
KNOB_SIZE = 324
SYNC_TOGGLE = (1160, 1212)
PINGPONG_TOGGLE = (1648, 1212)

PLATE = (0.105, 0.105, 0.115)
INK = (0.90, 0.88, 0.82)
TOP = 14.0
REVERB_COLOUR = (0.30, 0.62, 1.0)
DELAY_COLOUR = (1.0, 0.50, 0.08)

KNOB_LOOK = {
    "dial1": dict(albedo=(0.78, 0.74, 0.64), line=(0.10, 0.08, 0.07)),
    "dial2": dict(albedo=(0.030, 0.030, 0.034), line=(0.95, 0.93, 0.88)),
    "dial3": dict(albedo=(0.30, 0.045, 0.035), line=(0.95, 0.93, 0.88)),
}


class State:
    def __init__(self, reverb=False, delay=False, sync=0, pingpong=0, angles=None, pingpong_disabled=False):
        self.reverb, self.delay = reverb, delay
        self.sync, self.pingpong = sync, pingpong          # +1 up (on), -1 down (off), 0 straight out
        self.pingpong_disabled = pingpong_disabled
        self.angles = angles if angles is not None else {}  # (strip, place index) -> radians; missing: no knob

    def any_lit(self):
        return self.reverb or self.delay


def knob_centre(strip, i):
    x, y = KNOBS[strip][i]
    return x + KNOB_SIZE / 2, y + KNOB_SIZE / 2


def build(cv, st, fonts):
    L = relief.Layers(cv.h, cv.w)
    L.grid = cv.grid()
    L.scale = cv.s
    # no falloff here: a strip used at two places needs the same plate under both
    bold, medium, regular = fonts["Bold"], fonts["Medium"], fonts["Regular"]

    parts.tolex(L, cv, seed=23)
    parts.cabinet_edge(L, cv)

    # chassis strip with vent slots and the serial plate
    parts.plate(L, cv, 70, 52, 2290, 270, 18, 12, (0.30, 0.30, 0.32), bevel=8, gloss=0.6, rough=30, metal=0.5)
    for row in range(3):
        for col in range(7):
            x = 130 + col * 200
            y = 100 + row * 64

            def slot(ctx, x=x, y=y):
                shapes.rounded_rect(ctx, x, y, 170, 26, 13)
                ctx.fill()
            m = cv.mask(slot)
            b = relief.bevel(m, cv.px(6), "round")
            L.paint(m, height=12 - b * 10, albedo=(0.01, 0.01, 0.012), gloss=0.1, metal=0.0)
    parts.plate(L, cv, 1600, 86, 700, 200, 10, 16, (0.78, 0.77, 0.74), bevel=4, gloss=0.9, rough=60, metal=0.7)
    for sx, sy in ((1620, 106), (2280, 106), (1620, 266), (2280, 266)):
        parts.screw(L, cv, sx, sy, r=8, angle=0.2 + sx * 0.001)
    ink_dark = (0.08, 0.075, 0.07)
    parts.print_ink(L, cv, shapes.fill_text(bold, "TONEDIAL  RZT 450 GNARLER", 1950, 130, 30, tracking=0.08), ink_dark)
    parts.print_ink(L, cv, shapes.fill_text(medium, "TESSIK AUDIO", 1950, 178, 26, tracking=0.35), ink_dark)
    parts.print_ink(L, cv, shapes.fill_text(regular, "NEURAL TUBE AMPLIFIER  \u00b7  SERIAL 450-0001", 1950, 222, 20,
                                            tracking=0.08), ink_dark)
    parts.print_ink(L, cv, shapes.fill_text(regular, "DESIGNED AND VOICED BY HAND", 1950, 254, 17, tracking=0.2),
                    (0.30, 0.29, 0.27))

    # the effects plate
    px, py, pw, ph = 70, 356, 2290, 1130
    parts.plate(L, cv, px, py, pw, ph, 22, TOP, PLATE, bevel=12, gloss=0.45, rough=30, metal=0.1)
    for (sx, sy, a) in ((px + 22, py + 22, 0.5), (px + pw - 22, py + 22, 1.2), (px + 22, py + ph - 22, 0.1),
                        (px + pw - 22, py + ph - 22, 0.9)):
        parts.screw(L, cv, sx, sy, r=11, angle=a)

    def box(x, y, w, h):
        def draw(ctx):
            shapes.rounded_rect(ctx, x, y, w, h, 18)
            ctx.set_line_width(3)
            ctx.stroke()
        return draw
    parts.print_ink(L, cv, box(170, 420, 600, 1020), INK)
    parts.print_ink(L, cv, box(850, 420, 1480, 1020), INK)

    # section titles with their lamps
    parts.print_ink(L, cv, shapes.fill_text(bold, "REVERB", 549, 515, 66, tracking=0.08), INK)
    parts.print_ink(L, cv, shapes.fill_text(bold, "DELAY", 1181, 515, 66, tracking=0.08), INK)
    parts.jewel(L, cv, *REVERB_LAMP, 32, REVERB_COLOUR, st.reverb, TOP, intensity=1.0)
    parts.jewel(L, cv, *DELAY_LAMP, 32, DELAY_COLOUR, st.delay, TOP, intensity=1.0)

    # knobs: identical plates wherever one strip is used
    legends = {("dial1", 0): "LEVEL", ("dial1", 1): "SIZE", ("dial2", 0): "TIME", ("dial3", 0): "FEEDBACK",
               ("dial3", 1): "LEVEL"}
    # The scale speaks as the knob's value popup does: 0 to 100 for the levels, the size and the feedback. The
    # time knob reads milliseconds or, synced, note values, so its scale carries no numbers.
    ends = {"dial1": ("0", "100"), "dial2": None, "dial3": ("0", "100")}
    for strip, places in KNOBS.items():
        for i in range(len(places)):
            cx, cy = knob_centre(strip, i)
            parts.scale_ticks(L, cv, cx, cy, 112, 128, 11, 300, INK, width=3.0, major_every=1)
            for j, t in zip((0, 10), ends[strip] or ()):
                a = math.radians(-150 + 30 * j)
                parts.print_ink(L, cv, shapes.fill_text(medium, t, cx + 146 * math.sin(a), cy - 146 * math.cos(a), 20),
                                INK)
            parts.print_ink(L, cv, shapes.fill_text(bold, legends[(strip, i)], cx, cy + KNOB_SIZE / 2 + 36, 34,
                                                    tracking=0.16), INK)
            ang = st.angles.get((strip, i))
            if ang is not None:
                parts.chicken_head(L, cv, cx, cy, ang, TOP, **KNOB_LOOK[strip])

    # toggles
    # the sync toggle picks note values (up) or milliseconds (down); ping-pong is on or off. The position words
    # stay well inside the toggle's picture: the interface scales that picture on its own, and a word at its
    # edge ("NOTE" ended on the last column) left a stray mark beside itself
    for (pos, label, up, down) in ((SYNC_TOGGLE, "SYNC", "NOTE", "MS"), (PINGPONG_TOGGLE, "PING-PONG", "ON", "OFF")):
        parts.print_ink(L, cv, shapes.fill_text(bold, label, pos[0], 1362, 34, tracking=0.16), INK)
        parts.print_ink(L, cv, shapes.fill_text(medium, up, pos[0] + 62, pos[1] - 56, 20, tracking=0.1), INK)
        parts.print_ink(L, cv, shapes.fill_text(medium, down, pos[0] + 62, pos[1] + 56, 20, tracking=0.1), INK)
    parts.bat_toggle(L, cv, *SYNC_TOGGLE, st.sync, TOP, length=75, scale=0.72)
    parts.bat_toggle(L, cv, *PINGPONG_TOGGLE, st.pingpong, TOP, length=75, scale=0.72)
    if st.pingpong_disabled:
        parts.print_ink(L, cv, shapes.fill_text(bold, "STEREO ONLY", PINGPONG_TOGGLE[0], PINGPONG_TOGGLE[1] + 88, 17,
                                                tracking=0.12), (0.85, 0.25, 0.18))

    # the meters, faders and toolbar stay in front of the back panel: they sit on the same rail
    rail(L, cv)

    if st.any_lit():
        rects = []
        if st.reverb:
            rects.append(REVERB_LAMP_RECT)
            L.lights.append((REVERB_LAMP[0], REVERB_LAMP[1], 46.0, np.array(REVERB_COLOUR) * 1.3, 30.0, 150.0))
        if st.delay:
            rects.append(DELAY_LAMP_RECT)
            L.lights.append((DELAY_LAMP[0], DELAY_LAMP[1], 46.0, np.array(DELAY_COLOUR) * 1.3, 30.0, 150.0))
        L.zone = lit_zone(cv, rects, 40)
    return L


def render(st, fonts, window=None, s=1.0):
    """Shaded window (x, y, w, h) in output pixels; the whole canvas when window is None."""
    return parts.render_window(lambda cv: build(cv, st, fonts), window, s)
