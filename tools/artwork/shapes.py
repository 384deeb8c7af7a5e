"""Anti-aliased coverage masks drawn with cairo, and text as glyph outlines read with fontTools."""
import math
import os

import cairo
import numpy as np
from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont


class Canvas:
    """One window (x0, y0, w, h) of the design canvas; shapes are given in canvas coordinates."""

    def __init__(self, x0, y0, w, h):
        self.x0, self.y0, self.w, self.h = x0, y0, w, h

    def mask(self, draw):
        surf = cairo.ImageSurface(cairo.FORMAT_A8, self.w, self.h)
        ctx = cairo.Context(surf)
        ctx.set_antialias(cairo.ANTIALIAS_GOOD)
        ctx.translate(-self.x0, -self.y0)
        draw(ctx)
        surf.flush()
        stride = surf.get_stride()
        buf = np.frombuffer(surf.get_data(), np.uint8).reshape(self.h, stride)[:, :self.w]
        return buf.astype(np.float32) / 255.0

    def grid(self):
        ys, xs = np.mgrid[self.y0:self.y0 + self.h, self.x0:self.x0 + self.w].astype(np.float64)
        return xs + 0.5, ys + 0.5


def rounded_rect(ctx, x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 1.5 * math.pi)
    ctx.close_path()


def fill_rrect(x, y, w, h, r):
    def draw(ctx):
        rounded_rect(ctx, x, y, w, h, r)
        ctx.fill()
    return draw


def fill_circle(cx, cy, r):
    def draw(ctx):
        ctx.arc(cx, cy, r, 0, 2 * math.pi)
        ctx.fill()
    return draw


def fill_polygon(points):
    def draw(ctx):
        ctx.move_to(*points[0])
        for p in points[1:]:
            ctx.line_to(*p)
        ctx.close_path()
        ctx.fill()
    return draw


class _CairoPen(BasePen):
    def __init__(self, glyphset, ctx, tf):
        super().__init__(glyphset)
        self.ctx, self.tf = ctx, tf

    def _moveTo(self, p):
        self.ctx.move_to(*self.tf(p))

    def _lineTo(self, p):
        self.ctx.line_to(*self.tf(p))

    def _curveToOne(self, p1, p2, p3):
        self.ctx.curve_to(*self.tf(p1), *self.tf(p2), *self.tf(p3))

    def _closePath(self):
        self.ctx.close_path()


class _SvgPen(BasePen):
    def __init__(self, glyphset, tf):
        super().__init__(glyphset)
        self.tf, self.parts = tf, []

    def _fmt(self, p):
        x, y = self.tf(p)
        return f"{x:.2f} {y:.2f}"

    def _moveTo(self, p):
        self.parts.append("M" + self._fmt(p))

    def _lineTo(self, p):
        self.parts.append("L" + self._fmt(p))

    def _curveToOne(self, p1, p2, p3):
        self.parts.append("C" + " ".join(self._fmt(q) for q in (p1, p2, p3)))

    def _closePath(self):
        self.parts.append("Z")


class Font:
    """A TrueType face; text is laid out with the font's advances and kerning-free (legends are short)."""

    _cache = {}

    def __init__(self, path):
        self.tt = TTFont(path)
        self.glyphs = self.tt.getGlyphSet()
        self.cmap = self.tt.getBestCmap()
        self.upm = self.tt["head"].unitsPerEm
        self.hmtx = self.tt["hmtx"]
        os2 = self.tt["OS/2"]
        self.cap = getattr(os2, "sCapHeight", 0) or int(self.upm * 0.7)

    @classmethod
    def load(cls, folder, weight):
        key = (folder, weight)
        if key not in cls._cache:
            cls._cache[key] = cls(os.path.join(folder, f"Montserrat_{weight}.ttf"))
        return cls._cache[key]

    def _layout(self, text, tracking):
        x, out = 0.0, []
        for ch in text:
            g = self.cmap.get(ord(ch))
            if g is None:
                g = self.cmap.get(ord("?"))
            out.append((g, x))
            x += self.hmtx[g][0] + tracking * self.upm
        return out, x - tracking * self.upm

    def width(self, text, size, tracking=0.0):
        return self._layout(text, tracking)[1] * size / self.upm

    def _transform(self, x, y, size, anchor, text, tracking, rotate):
        scale = size / self.upm
        total = self._layout(text, tracking)[1]
        ox = {"left": 0.0, "center": -total / 2, "right": -total}[anchor]
        oy = self.cap / 2  # vertically centred on the cap height
        ca, sa = math.cos(rotate), math.sin(rotate)

        def make(gx):
            def tf(p):
                u = (p[0] + gx + ox) * scale
                v = (oy - p[1]) * scale
                return x + u * ca - v * sa, y + u * sa + v * ca
            return tf
        return make

    def draw(self, ctx, text, x, y, size, anchor="center", tracking=0.0, rotate=0.0):
        """Adds the outlines of text centred vertically on y (cap height) to ctx's path."""
        make = self._transform(x, y, size, anchor, text, tracking, rotate)
        for g, gx in self._layout(text, tracking)[0]:
            self.glyphs[g].draw(_CairoPen(self.glyphs, ctx, make(gx)))

    def svg_path(self, text, x, y, size, anchor="center", tracking=0.0):
        make = self._transform(x, y, size, anchor, text, tracking, 0.0)
        parts = []
        for g, gx in self._layout(text, tracking)[0]:
            pen = _SvgPen(self.glyphs, make(gx))
            self.glyphs[g].draw(pen)
            parts.extend(pen.parts)
        return "".join(parts)


def fill_text(font, text, x, y, size, anchor="center", tracking=0.0, rotate=0.0):
    def draw(ctx):
        ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
        font.draw(ctx, text, x, y, size, anchor, tracking, rotate)
        ctx.fill()
    return draw
