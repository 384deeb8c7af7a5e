"""Flat vector icons kept as one description and written two ways: SVG text and cairo pixels.

Only what JUCE's SVG parser draws is used: paths, solid and gradient fills, strokes, opacity and a
clip path; text is turned into outlines first.
"""
import math

import cairo
import numpy as np

K = 0.5522847498  # cubic approximation of a quarter circle


class Path:
    def __init__(self):
        self.cmds = []

    def move(self, x, y):
        self.cmds.append(("M", x, y))
        return self

    def line(self, x, y):
        self.cmds.append(("L", x, y))
        return self

    def curve(self, x1, y1, x2, y2, x, y):
        self.cmds.append(("C", x1, y1, x2, y2, x, y))
        return self

    def close(self):
        self.cmds.append(("Z",))
        return self

    def circle(self, cx, cy, r):
        k = K * r
        self.move(cx + r, cy)
        self.curve(cx + r, cy + k, cx + k, cy + r, cx, cy + r)
        self.curve(cx - k, cy + r, cx - r, cy + k, cx - r, cy)
        self.curve(cx - r, cy - k, cx - k, cy - r, cx, cy - r)
        self.curve(cx + k, cy - r, cx + r, cy - k, cx + r, cy)
        return self.close()

    def rrect(self, x, y, w, h, r):
        r = min(r, w / 2, h / 2)
        k = K * r
        self.move(x + r, y).line(x + w - r, y)
        self.curve(x + w - r + k, y, x + w, y + r - k, x + w, y + r).line(x + w, y + h - r)
        self.curve(x + w, y + h - r + k, x + w - r + k, y + h, x + w - r, y + h).line(x + r, y + h)
        self.curve(x + r - k, y + h, x, y + h - r + k, x, y + h - r).line(x, y + r)
        self.curve(x, y + r - k, x + r - k, y, x + r, y)
        return self.close()

    def arc(self, cx, cy, r, a0, a1, start=True):
        """Arc from angle a0 to a1 (radians, clockwise from 3 o'clock as in SVG), in segments of <= 90 degrees."""
        n = max(1, int(math.ceil(abs(a1 - a0) / (math.pi / 2))))
        da = (a1 - a0) / n
        x, y = cx + r * math.cos(a0), cy + r * math.sin(a0)
        if start:
            self.move(x, y)
        else:
            self.line(x, y)
        for i in range(n):
            b0, b1 = a0 + i * da, a0 + (i + 1) * da
            k = 4 / 3 * math.tan((b1 - b0) / 4) * r
            p1 = (cx + r * math.cos(b0) - k * math.sin(b0), cy + r * math.sin(b0) + k * math.cos(b0))
            p2 = (cx + r * math.cos(b1) + k * math.sin(b1), cy + r * math.sin(b1) - k * math.cos(b1))
            self.curve(*p1, *p2, cx + r * math.cos(b1), cy + r * math.sin(b1))
        return self

    def raw(self, d):
        """Adds an SVG path string made of M, L, C and Z commands (glyph outlines)."""
        import re
        toks = re.findall(r"[MLCZ]|-?\d+\.?\d*", d)
        i = 0
        while i < len(toks):
            t = toks[i]
            if t == "Z":
                self.close()
                i += 1
                continue
            n = {"M": 2, "L": 2, "C": 6}[t]
            vals = [float(v) for v in toks[i + 1:i + 1 + n]]
            self.cmds.append((t, *vals))
            i += 1 + n
        return self

    def d(self):
        out = []
        for c in self.cmds:
            out.append(c[0] + " ".join(f"{v:.2f}".rstrip("0").rstrip(".") for v in c[1:]))
        return "".join(out)

    def to_cairo(self, ctx):
        for c in self.cmds:
            if c[0] == "M":
                ctx.move_to(*c[1:])
            elif c[0] == "L":
                ctx.line_to(*c[1:])
            elif c[0] == "C":
                ctx.curve_to(*c[1:])
            else:
                ctx.close_path()


class Linear:
    def __init__(self, x1, y1, x2, y2, stops):
        self.x1, self.y1, self.x2, self.y2, self.stops = x1, y1, x2, y2, stops


class Radial:
    def __init__(self, cx, cy, r, stops):
        self.cx, self.cy, self.r, self.stops = cx, cy, r, stops


def _hex(c):
    return "#%02x%02x%02x" % tuple(int(round(max(0, min(1, v)) * 255)) for v in c[:3])


class Icon:
    """A drawing of size w x h: a list of (path, fill, opacity, stroke, stroke width, even-odd)."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.items = []
        self.clip = None

    def fill(self, path, paint, opacity=1.0, evenodd=False):
        self.items.append((path, paint, opacity, None, 0, evenodd))

    def stroke(self, path, colour, width, opacity=1.0):
        self.items.append((path, None, opacity, colour, width, False))

    def svg(self):
        # JUCE fits a drawing by the bounds of what it draws, not by its viewBox: an invisible frame over
        # the whole box keeps the drawing's place and aspect when a widget stretches it into its bounds.
        frame = f'<path d="M0 0H{self.w:.2f}V{self.h:.2f}H0Z" fill="#000000" fill-opacity="0"/>'
        defs, body = [], [frame]
        for i, (path, paint, op, sc, sw, eo) in enumerate(self.items):
            attrs = [f'd="{path.d()}"']
            if paint is None:
                attrs.append('fill="none"')
            elif isinstance(paint, (Linear, Radial)):
                gid = f"g{i}"
                stops = "".join(f'<stop offset="{o:.3f}" stop-color="{_hex(c)}"' +
                                (f' stop-opacity="{c[3]:.3f}"' if len(c) > 3 else "") + "/>" for o, c in paint.stops)
                if isinstance(paint, Linear):
                    defs.append(f'<linearGradient id="{gid}" gradientUnits="userSpaceOnUse" x1="{paint.x1:.2f}" '
                                f'y1="{paint.y1:.2f}" x2="{paint.x2:.2f}" y2="{paint.y2:.2f}">{stops}</linearGradient>')
                else:
                    defs.append(f'<radialGradient id="{gid}" gradientUnits="userSpaceOnUse" cx="{paint.cx:.2f}" '
                                f'cy="{paint.cy:.2f}" r="{paint.r:.2f}">{stops}</radialGradient>')
                attrs.append(f'fill="url(#{gid})"')
            else:
                attrs.append(f'fill="{_hex(paint)}"')
                if len(paint) > 3:
                    attrs.append(f'fill-opacity="{paint[3]:.3f}"')
            if eo:
                attrs.append('fill-rule="evenodd"')
            if sc is not None:
                attrs.append(f'stroke="{_hex(sc)}" stroke-width="{sw:.2f}" stroke-linecap="round" '
                             'stroke-linejoin="round"')
            if op < 1.0:
                attrs.append(f'opacity="{op:.3f}"')
            if self.clip is not None:
                attrs.append('clip-path="url(#clip)"')
            body.append("<path " + " ".join(attrs) + "/>")
        if self.clip is not None:
            defs.append(f'<clipPath id="clip"><path d="{self.clip.d()}"/></clipPath>')
        w, h = f"{self.w:.2f}".rstrip("0").rstrip("."), f"{self.h:.2f}".rstrip("0").rstrip(".")
        return (f'<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="{w}" height="{h}" '
                f'viewBox="0 0 {w} {h}">' + (f"<defs>{''.join(defs)}</defs>" if defs else "") +
                "".join(body) + "</svg>\n")

    def raster(self, pw, ph):
        """Premultiplied-free RGBA uint8 at pw x ph pixels (the drawing stretched to fill)."""
        surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, pw, ph)
        ctx = cairo.Context(surf)
        ctx.scale(pw / self.w, ph / self.h)
        if self.clip is not None:
            self.clip.to_cairo(ctx)
            ctx.clip()
        for path, paint, op, sc, sw, eo in self.items:
            ctx.new_path()
            path.to_cairo(ctx)
            ctx.push_group()
            if paint is not None:
                ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD if eo else cairo.FILL_RULE_WINDING)
                if isinstance(paint, Linear):
                    pat = cairo.LinearGradient(paint.x1, paint.y1, paint.x2, paint.y2)
                elif isinstance(paint, Radial):
                    pat = cairo.RadialGradient(paint.cx, paint.cy, 0, paint.cx, paint.cy, paint.r)
                else:
                    pat = None
                if pat is not None:
                    for o, c in paint.stops:
                        pat.add_color_stop_rgba(o, c[0], c[1], c[2], c[3] if len(c) > 3 else 1.0)
                    ctx.set_source(pat)
                else:
                    ctx.set_source_rgba(paint[0], paint[1], paint[2], paint[3] if len(paint) > 3 else 1.0)
                ctx.fill_preserve()
            if sc is not None:
                ctx.set_source_rgb(*sc[:3])
                ctx.set_line_width(sw)
                ctx.set_line_cap(cairo.LINE_CAP_ROUND)
                ctx.set_line_join(cairo.LINE_JOIN_ROUND)
                ctx.stroke_preserve()
            ctx.new_path()
            ctx.pop_group_to_source()
            ctx.paint_with_alpha(op)
        surf.flush()
        buf = np.frombuffer(surf.get_data(), np.uint8).reshape(ph, surf.get_stride())[:, :pw * 4].reshape(ph, pw, 4)
        b, g, r, a = [buf[..., i].astype(np.float32) for i in range(4)]
        safe = np.maximum(a, 1)
        rgb = np.stack([r, g, b], -1) * 255.0 / safe[..., None]
        out = np.concatenate([np.clip(np.round(rgb), 0, 255), a[..., None]], -1).astype(np.uint8)
        out[a == 0, :3] = 0
        return out
