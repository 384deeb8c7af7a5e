"""The tuner popup's pictures: a rack-style chromatic tuner with a brushed aluminium frame round a smoked
glass window, the arc of 21 lens lamps (green in tune, amber close, red far), the note letters, the red
in-tune arrow, the mute key and the reference-pitch arrows.

The body is drawn at the size the display shows it on a full-size editor (2329 body pixels per display
width), so every place below is where the display lays its lamps, note, arrow, mute key and pitch value.
"""
import math

import numpy as np
from scipy import ndimage

import parts
import relief
import shapes

BODY_W, BODY_H = 2277, 620
# the display's lamp area inside the body, and its lamp table (fractions of that area)
LAMP_AREA = (25.6, 26.0, 2225.8, 568.0)
LAMP_TABLE = [
    (0.093, 0.614, 0.043, 0.114), (0.129, 0.58, 0.046, 0.107), (0.168, 0.55, 0.047, 0.105),
    (0.207, 0.526, 0.047, 0.101), (0.246, 0.507, 0.046, 0.098), (0.285, 0.489, 0.046, 0.097),
    (0.324, 0.477, 0.046, 0.094), (0.364, 0.468, 0.044, 0.091), (0.403, 0.462, 0.045, 0.088),
    (0.442, 0.459, 0.045, 0.086), (0.481, 0.459, 0.044, 0.083), (0.52, 0.459, 0.045, 0.086),
    (0.559, 0.462, 0.044, 0.088), (0.598, 0.468, 0.045, 0.091), (0.637, 0.477, 0.045, 0.094),
    (0.675, 0.489, 0.046, 0.097), (0.714, 0.507, 0.046, 0.098), (0.753, 0.526, 0.045, 0.101),
    (0.791, 0.55, 0.046, 0.105), (0.83, 0.58, 0.046, 0.107), (0.87, 0.611, 0.043, 0.114)]
LAMP_NAMES = ["n10_100x77", "n9_107x72", "n8_110x71", "n7_110x68", "n6_108x66", "n5_108x65", "n4_108x63",
              "n3_104x61", "n2_105x59", "n1_105x58", "0_104x56", "1_105x58", "2_104x59", "3_105x61", "4_105x63",
              "5_108x65", "6_108x66", "7_105x68", "8_109x71", "9_109x72", "10_100x77"]
NOTES = ["E", "F", "Fsharp", "G", "Gsharp", "A", "Asharp", "B", "C", "Csharp", "D", "Dsharp"]
NOTE_RECT = (1090, 418, 161, 109)      # where the note letter is drawn
PITCH_RECT = (277, 507, 208, 55)       # the reference-pitch value and its arrows
MUTE_RECT = (1814, 496, 199, 77)       # the mute key
GLASS = (150, 104, 1977, 488)          # the smoked window
DISPLAY_INK = (178 / 255, 166 / 255, 145 / 255)

# The legends printed in the glass: the scale's unit, the note window's name and the reference pitch's name.
# The display lays each over the body as a picture of its own, and leaves it out where its capitals would be
# drawn less than 8 screen pixels high (scaled down further, the narrow I's vanish); at this size they show
# from the plug-in's start size (810 wide) up. Each picture is the place given here, cut from the body
# drawn with the legends; the display keeps the same places in a table of its own.
LEGEND_SIZE = 35
LEGEND_TRACKING = 0.15
LEGENDS = {
    # identifier: (text, centre of its capitals, place of its picture in the body)
    "TunerLegend_cents_png": ("CENTS", (1145.0, 160.0), (1066, 143, 158, 34)),
    "TunerLegend_note_png": ("NOTE", (1138.3, 560.0), (1076, 543, 125, 34)),
    "TunerLegend_calibration_png": ("CALIBRATION  A4", (381.0, 478.0), (181, 461, 401, 34)),
}

GREEN = np.array([0.30, 1.00, 0.42], np.float32)
AMBER = np.array([1.00, 0.62, 0.10], np.float32)
RED = np.array([1.00, 0.14, 0.08], np.float32)


def lamp_rect(j):
    fx, fy, fw, fh = LAMP_TABLE[j]
    ax, ay, aw, ah = LAMP_AREA
    return ax + fx * aw, ay + fy * ah, fw * aw, fh * ah


def lamp_centre(j):
    x, y, w, h = lamp_rect(j)
    return x + w / 2, y + h / 2


def lamp_angle(j):
    """The arc's slope at lamp j (radians; the lamps lie along the arc)."""
    a, b = lamp_centre(max(j - 1, 0)), lamp_centre(min(j + 1, 20))
    return math.atan2(b[1] - a[1], b[0] - a[0])


def lamp_colour(j):
    d = abs(j - 10)
    return GREEN if d == 0 else (AMBER if d <= 3 else RED)


def _mask(w, h, draw, ss=4):
    """Coverage of a cairo drawing, supersampled ss times and box-filtered down."""
    cv = shapes.Canvas(0, 0, w * ss, h * ss)

    def scaled(ctx):
        ctx.scale(ss, ss)
        draw(ctx)
    m = cv.mask(scaled)
    return m.reshape(h, ss, w, ss).mean((1, 3))


def _rgba(rgb, a):
    rgb = np.clip(rgb, 0, 1)
    a = np.clip(a, 0, 1)
    out = np.concatenate([np.round(rgb * 255), np.round(a[..., None] * 255)], -1).astype(np.uint8)
    out[out[..., 3] == 0, :3] = 0
    return out


def _over(dst_rgb, dst_a, rgb, a):
    """Composites a layer (straight colour, alpha) over another."""
    out_a = a + dst_a * (1 - a)
    out = (rgb * a[..., None] + dst_rgb * (dst_a * (1 - a))[..., None]) / np.maximum(out_a, 1e-6)[..., None]
    return out, out_a


def _pill(ctx, cx, cy, length, thick, angle):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(angle)
    shapes.rounded_rect(ctx, -length / 2, -thick / 2, length, thick, thick * 0.42)
    ctx.restore()


# ---------------------------------------------------------------- lamps

def lamp_strip(j):
    """Four frames stacked from the top: the unlit lens in its black socket, then three brighter ones."""
    fw, fh = [int(v) for v in LAMP_NAMES[j].split("_")[1].split("x")]
    angle = lamp_angle(j)
    colour = lamp_colour(j)
    length, thick = 62.0, 22.0
    cx, cy = fw / 2, fh / 2
    socket = _mask(fw, fh, lambda c: (_pill(c, cx, cy, length + 9, thick + 9, angle), c.fill()))
    lens = _mask(fw, fh, lambda c: (_pill(c, cx, cy, length, thick, angle), c.fill()))
    core = _mask(fw, fh, lambda c: (_pill(c, cx, cy, length * 0.72, thick * 0.38, angle), c.fill()))
    # across the lens: a dome whose top catches the key light from the upper left
    ys, xs = np.mgrid[0:fh, 0:fw].astype(np.float32) + 0.5
    u = (xs - cx) * math.cos(angle) + (ys - cy) * math.sin(angle)
    v = -(xs - cx) * math.sin(angle) + (ys - cy) * math.cos(angle)
    across = np.clip(1 - (v / (thick / 2)) ** 2, 0, 1)
    along = np.clip(1 - (u / (length / 2)) ** 2, 0, 1)
    glint = np.exp(-((u + length * 0.22) ** 2 / 90 + (v + thick * 0.18) ** 2 / 6)) * lens

    frames = []
    for k, level in enumerate((0.0, 0.45, 0.75, 1.0)):
        rgb = np.zeros((fh, fw, 3), np.float32)
        a = np.zeros((fh, fw), np.float32)
        # outer glow first, so the socket and lens sit on top of it
        if level > 0:
            halo = ndimage.gaussian_filter(lens, 5.0) * 0.75 + ndimage.gaussian_filter(lens, 11.0) * 0.55
            rgb, a = _over(rgb, a, np.broadcast_to(colour, rgb.shape), np.clip(halo * level, 0, 1))
        rgb, a = _over(rgb, a, np.full_like(rgb, 0.015), socket)
        unlit = colour * 0.16 + 0.015
        lit = colour * (0.35 + 0.75 * level) + (0.55 * level ** 2) * core[..., None] * (1 - colour * 0.3)
        body = (unlit if level == 0 else lit) * (0.70 + 0.30 * across * along)[..., None]
        body = body + (0.22 if level == 0 else 0.30) * glint[..., None]
        rgb, a = _over(rgb, a, body, lens)
        frames.append(_rgba(rgb, a))
    return np.concatenate(frames, 0)


# ---------------------------------------------------------------- small pictures

def note_picture(name, fonts):
    """The letter lit in the display's colour, the sharp sign raised to its right."""
    w, h = 160, 108
    letter, sharp = name[0], name.endswith("sharp")
    bold = fonts["Bold"]
    x = 0.3 * w  # the display centres the body's middle at 0.3 of the picture
    m = _mask(w, h, shapes.fill_text(bold, letter, x, h * 0.52, 84))
    if sharp:
        m = np.maximum(m, _mask(w, h, shapes.fill_text(bold, "#", x + 62, h * 0.30, 40)))
    ink = np.array([1.0, 0.90, 0.70], np.float32)
    glow = ndimage.gaussian_filter(m, 4.0) * 0.7
    rgb, a = _over(np.zeros((h, w, 3), np.float32), np.zeros((h, w), np.float32),
                   np.broadcast_to(np.array([1.0, 0.55, 0.15], np.float32), (h, w, 3)), np.clip(glow, 0, 1))
    ys = np.mgrid[0:h, 0:w][0].astype(np.float32) / h
    face = ink * (1.05 - 0.18 * ys)[..., None]
    rgb, a = _over(rgb, a, face, m)
    return _rgba(rgb, a)


def red_arrow():
    w, h = 56, 64

    def tri(c):
        c.move_to(w / 2, 8)
        c.line_to(w - 10, h - 12)
        c.line_to(10, h - 12)
        c.close_path()
        c.fill()
    m = _mask(w, h, tri)
    glow = ndimage.gaussian_filter(m, 3.5) * 0.8
    rgb, a = _over(np.zeros((h, w, 3), np.float32), np.zeros((h, w), np.float32),
                   np.broadcast_to(RED, (h, w, 3)), np.clip(glow, 0, 1))
    ys = np.mgrid[0:h, 0:w][0].astype(np.float32) / h
    face = np.stack([np.ones_like(ys), 0.25 + 0.35 * (1 - ys), 0.18 + 0.25 * (1 - ys)], -1)
    rgb, a = _over(rgb, a, face, m)
    return _rgba(rgb, a)


def chevron(w, h, up, colour, glow=0.0, fill=True):
    def tri(c):
        if up:
            c.move_to(w / 2, h * 0.18)
            c.line_to(w * 0.86, h * 0.80)
            c.line_to(w * 0.14, h * 0.80)
        else:
            c.move_to(w / 2, h * 0.82)
            c.line_to(w * 0.86, h * 0.20)
            c.line_to(w * 0.14, h * 0.20)
        c.close_path()
        if fill:
            c.fill()
        else:
            c.set_line_width(max(1.5, w * 0.08))
            c.stroke()
    m = _mask(w, h, tri)
    rgb, a = np.zeros((h, w, 3), np.float32), np.zeros((h, w), np.float32)
    colour = np.asarray(colour, np.float32)
    if glow:
        rgb, a = _over(rgb, a, np.broadcast_to(colour, (h, w, 3)), np.clip(ndimage.gaussian_filter(m, w / 12) * glow, 0, 1))
    rgb, a = _over(rgb, a, np.broadcast_to(colour, (h, w, 3)), m)
    return _rgba(rgb, a)


def mute_key(fonts):
    """Off frame above on frame: a soft rubber key with MUTE printed on it and a lamp that lights red."""
    w, h = 198, 77
    bold = fonts["Bold"]
    frames = []
    for on in (False, True):
        key = _mask(w, h, shapes.fill_rrect(7, 7, w - 14, h - 14, 14))
        rim = _mask(w, h, shapes.fill_rrect(3, 3, w - 6, h - 6, 17))
        ys, xs = np.mgrid[0:h, 0:w].astype(np.float32) + 0.5
        # the key's face bulges a little: lighter towards the top left
        light = 1.0 - 0.35 * (ys / h) - 0.1 * (xs / w)
        face = (0.10 if on else 0.075) * light
        rgb, a = np.zeros((h, w, 3), np.float32), np.zeros((h, w), np.float32)
        rgb, a = _over(rgb, a, np.full((h, w, 3), 0.02, np.float32), rim)
        rgb, a = _over(rgb, a, np.repeat(face[..., None], 3, -1), key)
        edge = np.clip(key - ndimage.gaussian_filter(key, 1.6), 0, 1)
        rgb = rgb + 0.25 * edge[..., None] * (ys < h / 2)[..., None]
        text = _mask(w, h, shapes.fill_text(bold, "MUTE", w * 0.58, h * 0.5, 26, tracking=0.16))
        ink = np.array([1.0, 0.32, 0.24], np.float32) if on else np.array([0.62, 0.60, 0.56], np.float32)
        if on:
            rgb = rgb + 0.35 * ndimage.gaussian_filter(text, 3.0)[..., None] * RED * key[..., None]
        rgb, a = _over(rgb, a, np.broadcast_to(ink, (h, w, 3)), text)
        # the lamp left of the legend
        lx, ly, r = w * 0.2, h * 0.5, 7.5
        dot = _mask(w, h, shapes.fill_circle(lx, ly, r))
        ring = _mask(w, h, shapes.fill_circle(lx, ly, r + 2.5))
        rgb, a = _over(rgb, a, np.full((h, w, 3), 0.01, np.float32), ring)
        if on:
            halo = np.clip(ndimage.gaussian_filter(dot, 5.0) * 1.2, 0, 1) * key
            rgb = rgb + halo[..., None] * RED * 0.8
        lamp = (RED * 1.0 + 0.35) if on else (RED * 0.22 + 0.02)
        rgb, a = _over(rgb, a, np.broadcast_to(np.clip(lamp, 0, 1), (h, w, 3)), dot)
        frames.append(_rgba(rgb, a))
    return np.concatenate(frames, 0)


# ---------------------------------------------------------------- the body

def _brushed(h, w, seed):
    rng = np.random.default_rng(seed)
    n = rng.standard_normal((h, w)).astype(np.float32)
    n = ndimage.gaussian_filter(n, (0.8, 60.0), mode="wrap")
    return n / (n.std() + 1e-9)


def legend_draw(fonts, ident):
    """The cairo drawing of one legend at its place in the body."""
    text, (cx, cy), _ = LEGENDS[ident]
    return shapes.fill_text(fonts["Medium"], text, cx, cy, LEGEND_SIZE, tracking=LEGEND_TRACKING)


def build_body(fonts, legends=True):
    """The body picture, with the legends printed in the glass or without them."""
    return build_bodies(fonts)[0 if legends else 1]


def build_bodies(fonts):
    """The body with its legends and without them: the second is the display's body picture, and the
    difference between the two at each legend's place is that legend's picture."""
    w, h = BODY_W, BODY_H
    cv = parts.Canvas(0, 0, w, h, 1.0, full=(w, h))
    L = relief.Layers(h, w)
    L.grid = cv.grid()
    grain = _brushed(h, w, 29)
    # brushed aluminium frame, anodised dark titanium grey
    L.height[...] = 12 + grain * 0.05
    L.albedo[...] = np.stack([0.30 + 0.01 * grain, 0.31 + 0.01 * grain, 0.33 + 0.01 * grain], -1)
    L.gloss[...] = 0.35
    L.rough[...] = 18.0
    L.metal[...] = 0.25
    edge = relief.bevel(cv.mask(shapes.fill_rrect(0, 0, w, h, 3)), 14, "round")
    L.height -= (1 - edge) * 10

    gx, gy, gw, gh = GLASS
    # the window's chamfered lip, then the glass sunk behind it
    lip = cv.mask(shapes.fill_rrect(gx - 12, gy - 12, gw + 24, gh + 24, 34))
    lip_b = relief.bevel(lip, 12, "round")
    L.paint(lip, height=12 - lip_b * 7, albedo=(0.20, 0.205, 0.22), gloss=0.6, rough=40, metal=0.5)
    glass = cv.mask(shapes.fill_rrect(gx, gy, gw, gh, 24))
    L.paint(glass, height=2.0, albedo=(0.012, 0.013, 0.016), gloss=0.9, rough=120, metal=0.0)

    # screws in the four corners of the frame
    for sx, sy in ((58, 54), (w - 58, 54), (58, h - 54), (w - 58, h - 54)):
        parts.screw(L, cv, sx, sy, r=16, angle=0.3 + 0.4 * (sx > w / 2) + 0.2 * (sy > h / 2))

    # engraved legends on the frame
    bold, medium = fonts["Bold"], fonts["Medium"]
    parts.engrave(L, cv, shapes.fill_text(bold, "TESSIK AUDIO", 120, 54, 30, anchor="left", tracking=0.28),
                  depth=1.6, albedo=(0.78, 0.76, 0.72))
    parts.engrave(L, cv, shapes.fill_text(medium, "CHROMATIC  TUNER  \u00b7  TD-440", w - 120, 54, 26,
                                          anchor="right", tracking=0.22),
                  depth=1.4, albedo=(0.70, 0.68, 0.64))

    col = relief.shade(L)

    # printed inside the glass: the cents scale above the lamps, flat and sharp, the note and pitch frames
    ink = np.array(DISPLAY_INK, np.float32)
    dim = ink * 0.55
    overlay = np.zeros((h, w), np.float32)
    overlay_col = np.zeros((h, w, 3), np.float32)

    def print_in_glass(mask, colour):
        nonlocal overlay, overlay_col
        m = mask * glass
        overlay_col, overlay = _over(overlay_col, overlay, np.broadcast_to(np.asarray(colour, np.float32), (h, w, 3)), m)

    def tick(c, j, big):
        x, y = lamp_centre(j)
        a = lamp_angle(j) - math.pi / 2
        r0, r1 = (42, 64) if big else (42, 54)
        c.move_to(x + r0 * math.cos(a), y + r0 * math.sin(a))
        c.line_to(x + r1 * math.cos(a), y + r1 * math.sin(a))
    ticks = cv.mask(lambda c: ([tick(c, j, j % 5 == 0) for j in range(21)], c.set_line_width(3.0),
                               c.set_line_cap(1), c.stroke()))
    print_in_glass(ticks, dim)
    for j, label in ((0, "-50"), (5, "-25"), (10, "0"), (15, "+25"), (20, "+50")):
        x, y = lamp_centre(j)
        a = lamp_angle(j) - math.pi / 2
        print_in_glass(cv.mask(shapes.fill_text(medium, label, x + 88 * math.cos(a), y + 88 * math.sin(a), 24,
                                                rotate=lamp_angle(j))), dim)
    fx, fy = lamp_centre(0)
    print_in_glass(cv.mask(shapes.fill_text(bold, "b", fx - 70, fy - 14, 44)), dim)
    fx, fy = lamp_centre(20)
    print_in_glass(cv.mask(shapes.fill_text(bold, "#", fx + 70, fy - 14, 40)), dim)

    nx, ny, nw, nh = NOTE_RECT
    cx = nx + 0.3 * nw
    frame = cv.mask(lambda c: (shapes.rounded_rect(c, cx - 92, ny - 6, 184, nh + 12, 12), c.set_line_width(2.0),
                               c.stroke()))
    print_in_glass(frame, ink * 0.28)

    px, py, pw, ph = PITCH_RECT
    box = cv.mask(lambda c: (shapes.rounded_rect(c, px - 14, py - 8, pw + 28, ph + 16, 10), c.set_line_width(2.0),
                             c.stroke()))
    print_in_glass(box, ink * 0.28)
    # the glass picks up a soft diagonal reflection of the room
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float32)
    band = np.exp(-(((xs - gx) * 0.45 + (ys - gy) * 2.2 - 420) / 260.0) ** 2) * 0.045
    sheen = (band + 0.012 * (1 - (ys - gy) / gh).clip(0, 1)) * glass

    def finish(over, over_col):
        return relief.to_u8(col * (1 - over[..., None]) + over_col * over[..., None] + sheen[..., None])

    without = finish(overlay, overlay_col)
    # the legends name what lies below them and must read as easily as the scale: in the display's ink, a
    # little dimmed, not in the scale's faint ink, which was dark grey on the black glass
    for ident in LEGENDS:
        print_in_glass(cv.mask(legend_draw(fonts, ident)), ink * 0.8)
    return finish(overlay, overlay_col), without


ARROW_RECT = (1111, 354, 56, 64)


def preview(out):
    """The popup as the display draws it, at the body's size: A, a hair sharp, the mute key off."""
    from PIL import Image

    canvas = Image.fromarray(out["tuner_bg_jpg"]).convert("RGBA")

    def put(img, rect):
        x, y, w, h = [int(round(v)) for v in rect]
        canvas.alpha_composite(Image.fromarray(img).convert("RGBA").resize((max(w, 1), max(h, 1)), Image.LANCZOS), (x, y))
    for j, name in enumerate(LAMP_NAMES):
        strip = out["Led_%spx_png" % name]
        fh = strip.shape[0] // 4
        k = 3 if j == 10 else (1 if j == 11 else 0)
        put(strip[k * fh:(k + 1) * fh], lamp_rect(j))
    put(out["A_png"], NOTE_RECT)
    for ident, (_, _, rect) in LEGENDS.items():
        if ident in out:
            put(out[ident], rect)
    put(out["Arrow_red_56x64_png"], ARROW_RECT)
    put(out["Mute_button_198x77px_png"][:77], MUTE_RECT)
    px, py, pw, ph = PITCH_RECT
    bh = 0.375 * ph
    put(out["finetune_up_normal_png"], (px + pw - 0.667 * ph, py + 0.5 * ph - bh, 0.367 * ph, bh))
    put(out["finetune_down_normal_png"], (px + pw - 0.667 * ph, py + 0.5 * ph, 0.367 * ph, bh))
    return np.asarray(canvas.convert("RGB"))


def pictures(fonts, rows):
    """Every tuner picture the manifest lists, keyed by identifier."""
    out = {}
    want = set(rows)
    if "tuner_bg_jpg" in want or want & set(LEGENDS):
        with_legends, without = build_bodies(fonts)
        if "tuner_bg_jpg" in want:
            out["tuner_bg_jpg"] = without
        for ident, (_, _, (x, y, lw, lh)) in LEGENDS.items():
            if ident in want:
                out[ident] = relief.overlay_within(with_legends[y:y + lh, x:x + lw], without[y:y + lh, x:x + lw],
                                                   "the legend " + LEGENDS[ident][0])
    for j, name in enumerate(LAMP_NAMES):
        ident = "Led_%spx_png" % name
        if ident in want:
            out[ident] = lamp_strip(j)
    for name in NOTES:
        if name + "_png" in want:
            out[name + "_png"] = note_picture(name, fonts)
    makers = {
        "Arrow_red_56x64_png": red_arrow,
        "Mute_button_198x77px_png": lambda: mute_key(fonts),
        "finetune_up_normal_png": lambda: chevron(40, 41, True, DISPLAY_INK),
        "finetune_up_hover_png": lambda: chevron(40, 41, True, (1.0, 0.93, 0.80), glow=0.5),
        "finetune_up_down_png": lambda: chevron(40, 41, True, (1.0, 0.62, 0.20), glow=0.9),
        "finetune_down_normal_png": lambda: chevron(40, 41, False, DISPLAY_INK),
        "finetune_down_hover_png": lambda: chevron(40, 41, False, (1.0, 0.93, 0.80), glow=0.5),
        "finetune_down_down_png": lambda: chevron(40, 41, False, (1.0, 0.62, 0.20), glow=0.9),
        # kept for lookups that ask for them; the display does not draw them
        "Dropdown_arrow_24x18_png": lambda: chevron(24, 18, False, DISPLAY_INK),
        "Updown_arrow_24x18_png": lambda: np.concatenate([chevron(24, 9, True, DISPLAY_INK),
                                                          chevron(24, 9, False, DISPLAY_INK)], 0),
    }
    for ident, make in makers.items():
        if ident in want:
            out[ident] = make()
    return out
