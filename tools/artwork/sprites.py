"""Free-standing pictures with alpha: fader handles, the turn-around stickers, label underline glows."""
import math

import numpy as np

import parts
import relief
import shapes

SS = 3  # supersampling of the relief sprites


def _relief_sprite(w, h, paint):
    """Renders paint(L, cv) over an invisible floor; returns RGBA uint8 with the floor's shadow as alpha."""
    cv = parts.Canvas(0, 0, w * SS, h * SS, SS, full=(w, h))
    L = relief.Layers(cv.h, cv.w)
    L.grid = cv.grid()
    L.scale = SS
    L.albedo[...] = 1.0
    cover = paint(L, cv)
    col = relief.shade(L)
    floor = 0.30 + 0.95 * relief.LIGHT[2]
    lum = col.mean(-1) / floor
    shadow = np.clip(1.0 - lum, 0, 1) * 0.9
    a = cover + (1 - cover) * shadow
    pre = col * cover[..., None]
    # box-filter down to the output size, in premultiplied form
    a_s = a.reshape(h, SS, w, SS).mean((1, 3))
    pre_s = pre.reshape(h, SS, w, SS, 3).mean((1, 3))
    rgb = pre_s / np.maximum(a_s, 1e-6)[..., None]
    rgb8 = relief.to_u8(rgb)
    a8 = np.clip(np.round(a_s * 255), 0, 255).astype(np.uint8)
    rgb8[a8 == 0] = 0
    return np.concatenate([rgb8, a8[..., None]], -1)


def fader_handle(hover):
    def paint(L, cv):
        cx, cy = 24.0, 24.0
        dx, dy, rr, th = cv.polar(cx, cy)
        rim = parts.cover_disc(cv, rr, 19.5)
        t = np.clip((19.5 - rr) / 4.0, 0, 1)
        L.paint(rim, height=4 + np.sqrt(1 - (1 - t) ** 2) * 6, albedo=(0.85, 0.85, 0.88), gloss=1.0, rough=70,
                metal=1.0)
        top = parts.cover_disc(cv, rr, 14.5)
        dome = np.sqrt(np.clip(1 - (rr / 14.5) ** 2, 0, 1)) * 3
        face = (0.09, 0.085, 0.08) if hover else (0.035, 0.035, 0.04)
        L.paint(top, height=10 + dome, albedo=face, gloss=0.8, rough=50, metal=0.0)
        line = np.clip(1.6 - np.abs(dx) * cv.s / SS * 1.0, 0, 1) * (np.abs(dy) < 11)
        L.paint(line * top, albedo=(1.0, 0.66, 0.25) if hover else (0.92, 0.90, 0.84), add_height=0.2)
        if hover:
            L.glow += (np.exp(-((rr - 20.5) / 1.6) ** 2) * 0.35)[..., None] * np.array([1.0, 0.6, 0.2], np.float32)
        return np.maximum(rim, top)
    return _relief_sprite(52, 52, paint)


def sticker(w, h, title, subtitle, arrow_left, fonts, hover):
    """A slightly skewed cream vinyl sticker with a printed frame, a title and a turn-around arrow."""
    bold, medium = fonts["Bold"], fonts["Medium"]
    angle = math.radians(-2.0 if arrow_left else 1.6)

    def rot(ctx):
        ctx.translate(w / 2, h / 2)
        ctx.rotate(angle)
        ctx.translate(-w / 2, -h / 2)

    sw, sh = w * 0.90, h * 0.74
    sx, sy = (w - sw) / 2 - 6, (h - sh) / 2 - 6

    def paint(L, cv):
        def body(ctx):
            rot(ctx)
            shapes.rounded_rect(ctx, sx, sy, sw, sh, 16)
            ctx.fill()
        m = cv.mask(body)
        b = relief.bevel(m, cv.px(3.0), "round")
        paper = (1.0, 0.97, 0.88) if hover else (0.82, 0.78, 0.68)
        L.paint(m, height=2 + b * 2.5, albedo=paper, gloss=0.6, rough=30, metal=0.0)

        def frame(ctx):
            rot(ctx)
            shapes.rounded_rect(ctx, sx + 12, sy + 12, sw - 24, sh - 24, 10)
            ctx.set_line_width(3)
            ctx.stroke()
        ink = (0.12, 0.09, 0.08)
        accent = (0.80, 0.18, 0.10) if hover else (0.60, 0.12, 0.08)
        parts.print_ink(L, cv, frame, accent)
        tx = sx + sw * (0.58 if arrow_left else 0.42)

        def text(font, s, y, size, tracking):
            def draw(ctx):
                rot(ctx)
                font.draw(ctx, s, tx, y, size, "center", tracking)
                ctx.fill()
            return draw
        parts.print_ink(L, cv, text(bold, title, sy + sh * 0.40, sh * 0.24, 0.10), ink)
        parts.print_ink(L, cv, text(medium, subtitle, sy + sh * 0.72, sh * 0.13, 0.18), accent)
        ax = sx + sw * (0.15 if arrow_left else 0.85)
        ay, ar = sy + sh * 0.5, sh * 0.24

        def arrow(ctx):
            rot(ctx)
            ctx.set_line_width(sh * 0.07)
            ctx.arc(ax, ay, ar, math.radians(-60), math.radians(220))
            ctx.stroke()
            a = math.radians(-60)
            tipx, tipy = ax + ar * math.cos(a), ay + ar * math.sin(a)
            k = sh * 0.11
            ctx.move_to(tipx + k * 1.1, tipy - k * 0.2)
            ctx.line_to(tipx - k * 0.6, tipy - k * 0.9)
            ctx.line_to(tipx - k * 0.3, tipy + k * 0.9)
            ctx.close_path()
            ctx.fill()
        parts.print_ink(L, cv, arrow, ink)
        return m
    return _relief_sprite(w, h, paint)


def underline_glow(w, h, colour=(1.0, 0.80, 0.50)):
    """Soft warm line that lights under a section title while the mouse is over it."""
    xs = (np.arange(w) + 0.5) / w
    ys = (np.arange(h) + 0.5) / h
    along = np.clip(np.minimum(xs, 1 - xs) / 0.12, 0, 1)
    along = along * along * (3 - 2 * along)
    core = np.exp(-((ys - 0.5) / 0.12) ** 2)
    halo = np.exp(-((ys - 0.5) / 0.32) ** 2) * 0.45
    a = np.clip(np.outer(core + halo, along), 0, 1)
    rgb = np.empty((h, w, 3), np.float32)
    white = np.outer(core, along)[..., None]
    rgb[...] = np.asarray(colour, np.float32) * (1 - 0.5 * white) + 0.5 * white
    out = np.concatenate([np.clip(np.round(rgb * 255), 0, 255), np.round(a * 255)[..., None]], -1).astype(np.uint8)
    out[out[..., 3] == 0, :3] = 0
    return out
