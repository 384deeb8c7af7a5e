"""Hardware of the amplifier in design units: tolex, piping, plates, screws, jewel lamps, toggles and knobs.

Every part paints into a Layers stack through a Canvas window. Geometry is in design pixels of the
2430 x 1740 canvas; Canvas.s scales it to the output, and heights are kept in design pixels too (the
renderer multiplies them by the same scale), so a reduced-size panel is the same picture, smaller.
"""
import math

import numpy as np

import relief
import shapes

CHROME = (0.92, 0.92, 0.94)
BLACK_GLOSS = (0.030, 0.030, 0.034)


def _noise(shape, seed, sigma):
    rng = np.random.default_rng(seed)
    n = rng.standard_normal(shape).astype(np.float32)
    n = relief.blur(n, sigma)
    return n / (n.std() + 1e-9)


class Noise:
    """Fixed-seed fields over the whole output canvas, sliced for each window."""
    _cache = {}

    @classmethod
    def field(cls, cv, seed, sigma):
        key = (cv.full_w, cv.full_h, seed, round(sigma * cv.s, 3))
        if key not in cls._cache:
            cls._cache[key] = _noise((cv.full_h, cv.full_w), seed, max(sigma * cv.s, 0.6))
        return cls._cache[key][cv.y0:cv.y0 + cv.h, cv.x0:cv.x0 + cv.w]


class Canvas(shapes.Canvas):
    def __init__(self, x0, y0, w, h, s=1.0, full=(2430, 1740)):
        super().__init__(x0, y0, w, h)
        self.s = s
        self.full_w, self.full_h = int(round(full[0] * s)), int(round(full[1] * s))

    def mask(self, draw):
        def scaled(ctx):
            ctx.scale(self.s, self.s)
            draw(ctx)
        return super().mask(scaled)

    def grid(self):
        xs, ys = super().grid()
        return xs / self.s, ys / self.s

    def polar(self, cx, cy):
        xs, ys = self.grid()
        dx, dy = xs - cx, ys - cy
        return dx, dy, np.hypot(dx, dy), np.arctan2(dx, -dy)  # angle clockwise from 12 o'clock

    def px(self, d):
        """A design length in output pixels."""
        return d * self.s


def local(L, cv, x0, y0, x1, y1):
    """The part of the stack and canvas covering the design rectangle (x0, y0)-(x1, y1), or (None, None)."""
    px0 = max(int(math.floor(x0 * cv.s)) - cv.x0, 0)
    py0 = max(int(math.floor(y0 * cv.s)) - cv.y0, 0)
    px1 = min(int(math.ceil(x1 * cv.s)) - cv.x0, cv.w)
    py1 = min(int(math.ceil(y1 * cv.s)) - cv.y0, cv.h)
    if px1 <= px0 or py1 <= py0:
        return None, None
    sub = Canvas(cv.x0 + px0, cv.y0 + py0, px1 - px0, py1 - py0, cv.s)
    sub.full_w, sub.full_h = cv.full_w, cv.full_h
    return L.view(py0, py1, px0, px1), sub


def localised(extent):
    """Runs a part on the window around it only; extent(args) gives its design rectangle."""
    def wrap(fn):
        def run(L, cv, *args, **kw):
            Ls, cvs = local(L, cv, *extent(*args, **kw))
            if Ls is not None:
                return fn(Ls, cvs, *args, **kw)
        run.__name__ = fn.__name__
        run.__doc__ = fn.__doc__
        return run
    return wrap


def window_canvas(window, s, margin, full=(2430, 1740)):
    """The canvas of an output window (x, y, w, h) grown by margin pixels (within the picture), and the
    window's offset inside it."""
    fw, fh = int(round(full[0] * s)), int(round(full[1] * s))
    x, y, w, h = window if window is not None else (0, 0, fw, fh)
    gx0, gy0 = max(0, x - margin), max(0, y - margin)
    gx1, gy1 = min(fw, x + w + margin), min(fh, y + h + margin)
    return Canvas(gx0, gy0, gx1 - gx0, gy1 - gy0, s, full), (y - gy0, x - gx0, h, w)


def render_window(build, window=None, s=1.0, margin=None):
    """Shaded pixels of a window (x, y, w, h) in output pixels; the whole picture when window is None.

    The margin (default: enough for shadows, occlusion and bloom) makes the window's pixels equal those
    of the whole picture."""
    cv, (oy, ox, h, w) = window_canvas(window, s, relief.REACH + relief.BLOOM_REACH if margin is None else margin)
    col = relief.shade(build(cv))
    return col[oy:oy + h, ox:ox + w]


def cover_disc(cv, rr, r):
    return np.clip((r - rr) * cv.s + 0.5, 0, 1).astype(np.float32)


def tolex(L, cv, seed=11):
    """Embossed pebble-grain vinyl: two scales of grain, a satin sheen."""
    fine = Noise.field(cv, seed, 1.3)
    coarse = Noise.field(cv, seed + 1, 4.0)
    grain = 0.55 * fine + 0.8 * coarse
    L.height[...] = grain * 0.9
    shade_var = 1.0 + 0.08 * coarse
    L.albedo[...] = np.stack([0.050 * shade_var, 0.049 * shade_var, 0.052 * shade_var], -1)
    L.gloss[...] = 0.10
    L.rough[...] = 9.0
    L.metal[...] = 0.0


def cabinet_edge(L, cv, inset=26, drop=30):
    """The vinyl rolls over the cabinet's edges at the canvas border."""
    m = cv.mask(shapes.fill_rrect(inset * 0.2, inset * 0.2, 2430 - inset * 0.4, 1740 - inset * 0.4, 60))
    b = relief.bevel(m, cv.px(inset * 2.2))
    L.height += (b - 1.0) * drop


def piping(L, cv, x, y, w, h, r, radius=7.0, albedo=(0.80, 0.74, 0.60)):
    """Round welt cord laid along a rounded rectangle."""
    def draw(ctx):
        shapes.rounded_rect(ctx, x, y, w, h, r)
        ctx.set_line_width(radius * 2)
        ctx.stroke()
    m = cv.mask(draw)
    prof = relief.bevel(m, cv.px(radius), "round")
    # twisted cord: a fine helix along the welt
    xs, ys = cv.grid()
    twist = 0.5 + 0.5 * np.cos((xs + ys) * 0.9)
    L.paint(m, height=8 + prof * radius * 1.3 + twist * prof * 0.8, albedo=albedo, gloss=0.35, rough=14, metal=0.0)
    return m


@localised(lambda x, y, w, h, *a, **k: (x - 2, y - 2, x + w + 2, y + h + 2))
def plate(L, cv, x, y, w, h, r, top, albedo, bevel=10, gloss=0.5, rough=40, metal=0.0, texture=None):
    m = cv.mask(shapes.fill_rrect(x, y, w, h, r))
    b = relief.bevel(m, cv.px(bevel), "round")
    hgt = top * (0.35 + 0.65 * b)
    if texture is not None:
        hgt = hgt + texture * b
    L.paint(m, height=hgt, albedo=albedo, gloss=gloss, rough=rough, metal=metal)
    return m


def print_ink(L, cv, draw, albedo, lift=0.25, gloss=None):
    """Screen-printed legend: colour with a hair of thickness."""
    m = cv.mask(draw)
    L.paint(m, add_height=lift, albedo=albedo, gloss=gloss)
    return m


def engrave(L, cv, draw, depth=2.0, albedo=None):
    m = cv.mask(draw)
    soft = relief.blur(m, cv.px(0.8))
    L.height -= soft * depth
    if albedo is not None:
        L.paint(m, albedo=albedo)
    return m


@localised(lambda cx, cy, r=15, **k: (cx - r - 6, cy - r - 6, cx + r + 6, cy + r + 6))
def screw(L, cv, cx, cy, r=15, angle=0.4, base=None):
    """Domed Phillips screw in a countersunk hole."""
    dx, dy, rr, th = cv.polar(cx, cy)
    hole = cover_disc(cv, rr, r + 3)
    base_h = L.height.copy() if base is None else base
    L.paint(hole, height=base_h - 2.5, albedo=(0.02, 0.02, 0.02))
    head = cover_disc(cv, rr, r)
    dome = np.sqrt(np.clip(1 - (rr / r) ** 2, 0, 1)) * r * 0.45
    ca, sa = math.cos(angle), math.sin(angle)
    u, v = dx * ca + dy * sa, -dx * sa + dy * ca
    slot = np.clip(np.maximum(np.clip(1.9 - np.abs(u) * cv.s, 0, 1) * (np.abs(v) < r * 0.62),
                              np.clip(1.9 - np.abs(v) * cv.s, 0, 1) * (np.abs(u) < r * 0.62)), 0, 1)
    hgt = base_h + 1.0 + dome - slot * r * 0.35
    L.paint(head, height=hgt, albedo=(0.80, 0.80, 0.82), gloss=0.9, rough=60, metal=0.85)


@localised(lambda cx, cy, r, *a, **k: (cx - r * 1.4 - 2, cy - r * 1.4 - 2, cx + r * 1.4 + 2, cy + r * 1.4 + 2))
def jewel(L, cv, cx, cy, r, colour, lit, base_h, intensity=1.0, facets=8):
    """Faceted glass lamp jewel in a chrome bezel; lit adds emitted light and bloom."""
    dx, dy, rr, th = cv.polar(cx, cy)
    colour = np.asarray(colour, np.float32)
    # bezel: knurled chrome ring standing proud of the panel
    rb = r * 1.32
    ring = cover_disc(cv, rr, rb)
    t = np.clip((rr - r) / (rb - r), 0, 1)
    torus = np.sqrt(np.clip(1 - (2 * t - 1) ** 2, 0, 1))
    knurl = 0.5 + 0.5 * np.cos(th * 48)
    bez_h = base_h + 6 + torus * r * 0.22 + knurl * (t > 0.55) * 0.8
    L.paint(ring, height=bez_h, albedo=CHROME, gloss=1.0, rough=90, metal=1.0)
    # glass: table on top, two rings of facets
    top = base_h + 6 + r * 0.62
    h = np.full_like(rr, top)
    for k in range(facets):
        phi = 2 * math.pi * (k + 0.5) / facets
        proj = (dx * math.sin(phi) - dy * math.cos(phi))
        h = np.minimum(h, base_h + 6 + r * 0.95 - proj * 0.75)
    for k in range(facets * 2):
        phi = 2 * math.pi * k / (facets * 2)
        proj = (dx * math.sin(phi) - dy * math.cos(phi))
        h = np.minimum(h, base_h + 6 + r * 1.45 - proj * 1.35)
    glass = cover_disc(cv, rr, r)
    dark = colour * 0.22 + 0.015
    L.paint(glass, height=np.maximum(h, base_h + 4), albedo=dark, gloss=1.6, rough=160, metal=0.0)
    if lit:
        core = np.clip(1 - (rr / r) ** 2, 0, 1)
        sparkle = 0.75 + 0.25 * np.cos(th * facets) ** 2
        heat = (0.35 + 0.65 * core) * sparkle * intensity
        white = np.clip(core - 0.55, 0, 1) * 1.6 * intensity
        glow = colour[None, None, :] * heat[..., None] * 1.25 + white[..., None] * (0.6 + 0.4 * colour)
        L.glow += glow * glass[..., None]
        L.bloom += colour[None, None, :] * (core ** 1.5 * intensity * 0.55)[..., None] * glass[..., None]


@localised(lambda cx, cy, d, b, length=150, scale=1.0, **k: (cx - 62 * scale, cy - length * scale - 20 * scale,
                                                                cx + 62 * scale, cy + length * scale + 20 * scale))
def bat_toggle(L, cv, cx, cy, direction, base_h, length=150, scale=1.0, washer=True):
    """Chrome bat-handle toggle: knurled washer, hex nut, threaded bushing, tapered lever with ball tip.

    direction: +1 lever up, -1 down, 0 straight out.
    """
    s = scale
    dx, dy, rr, th = cv.polar(cx, cy)
    if washer:
        rw = 58 * s
        w = cover_disc(cv, rr, rw)
        L.paint(w, height=base_h + 3 + (0.5 + 0.5 * np.cos(th * 60)) * 0.6 * (rr > rw - 6 * s),
                albedo=(0.80, 0.80, 0.82), gloss=0.8, rough=50, metal=0.8)
    # hex nut
    rn = 44 * s
    pts = [(cx + rn * math.cos(math.pi / 6 + k * math.pi / 3), cy + rn * math.sin(math.pi / 6 + k * math.pi / 3))
           for k in range(6)]
    nut = cv.mask(shapes.fill_polygon(pts))
    nb = relief.bevel(nut, cv.px(7 * s), "round")
    L.paint(nut, height=base_h + 5 + nb * 14 * s, albedo=CHROME, gloss=1.0, rough=80, metal=1.0)
    # bushing with threads
    rbsh = 24 * s
    bsh = cover_disc(cv, rr, rbsh)
    thread = 0.5 + 0.5 * np.cos(rr * 2.2 / max(s, 0.3))
    dome = np.sqrt(np.clip(1 - (rr / rbsh) ** 2, 0, 1))
    L.paint(bsh, height=base_h + 20 * s + dome * 6 * s + thread * 0.6, albedo=(0.85, 0.85, 0.87),
            gloss=1.0, rough=70, metal=1.0)
    # lever
    r0, r1, rt = 12 * s, 8 * s, 15 * s
    h0, h1 = base_h + 34 * s, base_h + 34 * s + 16 * s
    if direction == 0:
        ball = cover_disc(cv, rr, rt * 1.2)
        hb = h1 + np.sqrt(np.clip((rt * 1.2) ** 2 - rr ** 2, 0, None))
        L.paint(ball, height=np.maximum(L.height, hb), albedo=CHROME, gloss=1.2, rough=90, metal=1.0)
        return
    length = length * s
    along = -dy * direction
    t = np.clip(along / length, 0, 1)
    rad = r0 + (r1 - r0) * t
    d = np.abs(dx)
    inside = (along >= -r0) & (along <= length)
    cyl_cover = np.clip((rad - d) * cv.s + 0.5, 0, 1) * inside
    hc = h0 + (h1 - h0) * t + np.sqrt(np.clip(rad ** 2 - d ** 2, 0, None))
    tx, ty = cx, cy - direction * length
    dt = np.hypot(dx + cx - tx, dy + cy - ty)
    ball_cover = cover_disc(cv, dt, rt)
    hb = h1 + np.sqrt(np.clip(rt ** 2 - dt ** 2, 0, None))
    cover = np.maximum(cyl_cover, ball_cover)
    hl = np.where(ball_cover > 0, np.maximum(hb, hc * (cyl_cover > 0)), hc)
    L.paint(cover, height=np.maximum(L.height, hl), albedo=CHROME, gloss=1.2, rough=90, metal=1.0)


def knob_angle(frame, frames=127, sweep=300.0):
    return math.radians(-sweep / 2 + sweep * frame / (frames - 1))


@localised(lambda cx, cy, *a, rs=200, **k: (cx - rs - 2, cy - rs - 2, cx + rs + 2, cy + rs + 2))
def skirted_knob(L, cv, cx, cy, angle, base_h, rs=200, rb=150, rc=108):
    """Big pointer knob: black skirt with a white index, knurled black body, machined aluminium cap."""
    dx, dy, rr, th = cv.polar(cx, cy)
    tp = th - angle  # angle in the knob's own frame
    # skirt: a shallow cone
    skirt = cover_disc(cv, rr, rs)
    tcone = np.clip((rs - rr) / (rs - rb), 0, 1)
    sk_h = base_h + 6 + tcone * 16 + np.sqrt(np.clip(1 - ((rs - rr) / 5.0 - 1) ** 2, 0, 1)) * (rr > rs - 10) * 2
    L.paint(skirt, height=sk_h, albedo=BLACK_GLOSS, gloss=0.7, rough=45, metal=0.0)
    # index line on the skirt, running with the knob
    perp = np.abs(rr * np.sin(tp))
    index = np.clip(5.0 - perp * 1.0, 0, 1) * np.clip((rr - rb - 4) * 0.5, 0, 1) * np.clip((rs - 6 - rr) * 0.5, 0, 1)
    index *= (np.cos(tp) > 0)
    L.paint(index, albedo=(0.93, 0.91, 0.86), add_height=0.3)
    # knurled body: serrated outline, rounded shoulder
    N = 44
    rb_eff = rb + 2.6 * np.cos(tp * N)
    body = np.clip((rb_eff - rr) * cv.s + 0.5, 0, 1)
    shoulder = np.clip((rb_eff - rr) / 22.0, 0, 1)
    shoulder = np.sqrt(1 - (1 - shoulder) ** 2)
    dome = (1 - (rr / rb) ** 2) * 8
    b_h = base_h + 26 + shoulder * 48 + dome
    L.paint(body, height=b_h, albedo=(0.022, 0.022, 0.025), gloss=0.9, rough=55, metal=0.0)
    # aluminium cap with concentric machining and an engraved pointer groove
    cap = cover_disc(cv, rr, rc)
    lathe = np.sin(rr * 1.7) * 0.12
    cap_edge = np.clip((rc - rr) / 5.0, 0, 1)
    c_h = base_h + 26 + 48 + 8 * (1 - (rc / rb) ** 2) + 1.5 + cap_edge * 2.5 + lathe + (1 - (rr / rc) ** 2) * 4
    L.paint(cap, height=c_h, albedo=(0.74, 0.74, 0.77), gloss=0.7, rough=35, metal=0.55)
    groove = np.clip(3.4 - perp, 0, 1) * np.clip((rr - 18) * 0.5, 0, 1) * np.clip((rc - 14 - rr) * 0.5, 0, 1)
    groove *= (np.cos(tp) > 0)
    L.height -= groove * 2.0
    L.paint(groove, albedo=(0.95, 0.93, 0.88), metal=0.0, gloss=0.3)


@localised(lambda cx, cy, *a, **k: (cx - 122, cy - 122, cx + 122, cy + 122))
def chicken_head(L, cv, cx, cy, angle, base_h, albedo, line=(0.95, 0.93, 0.88), skirt_albedo=(0.80, 0.80, 0.82)):
    """Chicken-head pointer knob on a knurled chrome skirt."""
    dx, dy, rr, th = cv.polar(cx, cy)
    tp = th - angle
    # skirt
    rs = 86
    sk = cover_disc(cv, rr, rs)
    edge = np.clip((rs - rr) / 8.0, 0, 1)
    knurl = (0.5 + 0.5 * np.cos(tp * 72)) * (rr > rs - 9)
    L.paint(sk, height=base_h + 4 + np.sqrt(1 - (1 - edge) ** 2) * 10 + knurl * 0.8,
            albedo=skirt_albedo, gloss=1.0, rough=70, metal=0.9)
    # body outline in the knob's frame, rotated with cairo
    def draw(ctx):
        ctx.translate(cx, cy)
        ctx.rotate(angle)
        ctx.move_to(-30, 40)
        ctx.curve_to(-58, 20, -56, -30, -26, -60)
        ctx.line_to(-12, -104)
        ctx.curve_to(-6, -118, 6, -118, 12, -104)
        ctx.line_to(26, -60)
        ctx.curve_to(56, -30, 58, 20, 30, 40)
        ctx.curve_to(22, 66, -22, 66, -30, 40)
        ctx.close_path()
        ctx.fill()
    m = cv.mask(draw)
    b = relief.blur(relief.bevel(m, cv.px(22), "round"), cv.px(2.5)) * m
    crown = np.clip(1 - (rr / 70.0) ** 2, 0, 1) * 6
    L.paint(m, height=np.maximum(L.height, base_h + 14 + b * 34 + crown * b), albedo=albedo, gloss=0.9,
            rough=60, metal=0.0)
    perp = np.abs(rr * np.sin(tp))
    ln = np.clip(3.6 - perp, 0, 1) * np.clip((rr - 14) * 0.5, 0, 1) * np.clip((100 - rr) * 0.5, 0, 1) * (np.cos(tp) > 0)
    L.paint(ln * m, albedo=line, add_height=0.2, gloss=0.5)


def scale_ticks(L, cv, cx, cy, r0, r1, count, sweep_deg, albedo, width=3.0, major_every=1, labels=None,
                font=None, label_r=None, label_size=30):
    def draw(ctx):
        ctx.set_line_width(width)
        ctx.set_line_cap(1)
        for i in range(count):
            a = math.radians(-sweep_deg / 2 + sweep_deg * i / (count - 1))
            rr1 = r1 if i % major_every == 0 else r0 + (r1 - r0) * 0.55
            ctx.move_to(cx + r0 * math.sin(a), cy - r0 * math.cos(a))
            ctx.line_to(cx + rr1 * math.sin(a), cy - rr1 * math.cos(a))
        ctx.stroke()
    print_ink(L, cv, draw, albedo)
    if labels:
        for i, text in enumerate(labels):
            a = math.radians(-sweep_deg / 2 + sweep_deg * i / (len(labels) - 1))
            x, y = cx + label_r * math.sin(a), cy - label_r * math.cos(a)
            print_ink(L, cv, shapes.fill_text(font, text, x, y, label_size), albedo)
