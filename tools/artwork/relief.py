"""2.5D relief shading: material layers (height, albedo, gloss, metal, glow) lit by one key light.

Every operation here is local with a bounded reach (REACH pixels), so shading a window that carries
REACH pixels of margin gives exactly the pixels of shading the whole canvas. Film-strip frames rely on
that: they are windows of the panel with the knob at another angle, and their borders must meet the
panel without a seam.
"""
import numpy as np
from scipy import ndimage

# Key light from the upper left, a little above the panel (image y grows downwards).
LIGHT = np.array([-0.55, -0.65, 0.9], dtype=np.float64)
LIGHT /= np.linalg.norm(LIGHT)
HALF = LIGHT + np.array([0.0, 0.0, 1.0])
HALF /= np.linalg.norm(HALF)

SHADOW_STEPS = 22
SHADOW_STEP = 2.0          # pixels per step towards the light
SHADOW_SLOPE = 0.55        # height lost per pixel travelled: lower light gives longer shadows
AO_SIGMA = 9.0
REACH = int(SHADOW_STEPS * SHADOW_STEP * 1.3) + int(4 * AO_SIGMA) + 8
BLOOM_REACH = 90  # the widest bloom blur's support; lamps' windows need it on top of REACH


class Layers:
    """Material stack of one window of the canvas; arrays are float32, rows x columns."""

    def __init__(self, h, w):
        self.h, self.w = h, w
        self.height = np.zeros((h, w), np.float32)
        self.albedo = np.zeros((h, w, 3), np.float32)
        self.gloss = np.zeros((h, w), np.float32)      # specular strength
        self.rough = np.full((h, w), 30.0, np.float32)  # Blinn exponent
        self.metal = np.zeros((h, w), np.float32)      # 1 = mirror chrome (environment reflection)
        self.glow = np.zeros((h, w, 3), np.float32)    # emitted light, added after shading
        self.bloom = np.zeros((h, w, 3), np.float32)   # emitted light that also spreads
        self.zone = None          # where lamp light may reach (0..1); None: everywhere
        self.lights = []          # point lights: (x, y, z, rgb, diffuse reach, specular reach)
        self.grid = None          # (xs, ys) design coordinates of the pixels
        self.scale = 1.0          # output pixels per design pixel
        self.falloff = None       # slow fall of the key light across the panel (multiplies the result)

    def copy(self):
        c = Layers(self.h, self.w)
        for k in ("height", "albedo", "gloss", "rough", "metal", "glow", "bloom"):
            setattr(c, k, getattr(self, k).copy())
        c.zone, c.lights, c.grid, c.scale = self.zone, list(self.lights), self.grid, self.scale
        c.falloff = self.falloff
        return c

    def window(self, x, y, w, h):
        c = Layers(h, w)
        for k in ("height", "albedo", "gloss", "rough", "metal", "glow", "bloom"):
            setattr(c, k, getattr(self, k)[y:y + h, x:x + w].copy())
        return c

    def view(self, y0, y1, x0, x1):
        """The same stack restricted to a rectangle; writes go through to this stack."""
        c = Layers.__new__(Layers)
        c.h, c.w = y1 - y0, x1 - x0
        for k in ("height", "albedo", "gloss", "rough", "metal", "glow", "bloom"):
            setattr(c, k, getattr(self, k)[y0:y1, x0:x1])
        c.zone, c.lights, c.scale = None, [], self.scale
        c.grid = None if self.grid is None else (self.grid[0][y0:y1, x0:x1], self.grid[1][y0:y1, x0:x1])
        return c

    def paint(self, cover, **kw):
        """Lays a material over the stack where cover (0..1, anti-aliased) says; untouched pixels are skipped."""
        rows = np.flatnonzero(cover.any(axis=1))
        if rows.size == 0:
            return
        cols = np.flatnonzero(cover.any(axis=0))
        y0, y1, x0, x1 = rows[0], rows[-1] + 1, cols[0], cols[-1] + 1
        if (y1 - y0) * (x1 - x0) < 0.8 * self.h * self.w:
            sub = {}
            for k, v in kw.items():
                if v is not None and np.ndim(v) >= 2 and np.shape(v)[:2] == cover.shape:
                    v = np.asarray(v)[y0:y1, x0:x1]
                sub[k] = v
            self.view(y0, y1, x0, x1)._paint(cover[y0:y1, x0:x1], **sub)
        else:
            self._paint(cover, **kw)

    def _paint(self, cover, height=None, albedo=None, gloss=None, rough=None, metal=None,
              add_height=None, glow=None, bloom=None):
        """Lays a material over the stack where cover (0..1, anti-aliased) says."""
        a = cover.astype(np.float32)
        a3 = a[..., None]
        if height is not None:
            self.height += (np.asarray(height, np.float32) - self.height) * a
        if add_height is not None:
            self.height += np.asarray(add_height, np.float32) * a
        if albedo is not None:
            alb = np.asarray(albedo, np.float32)
            self.albedo += (alb - self.albedo) * a3
        for name, val in (("gloss", gloss), ("rough", rough), ("metal", metal)):
            if val is not None:
                arr = getattr(self, name)
                arr += (np.asarray(val, np.float32) - arr) * a
        if glow is not None:
            self.glow += np.asarray(glow, np.float32) * a3
        if bloom is not None:
            self.bloom += np.asarray(bloom, np.float32) * a3


def shift(a, dx, dy, fill=None):
    """a moved by (dx, dy) pixels; uncovered edges repeat the border (as 'nearest' filtering does)."""
    out = np.empty_like(a)
    h, w = a.shape[:2]
    dx, dy = int(dx), int(dy)
    src = np.pad(a, ((abs(dy), abs(dy)), (abs(dx), abs(dx))) + ((0, 0),) * (a.ndim - 2), mode="edge")
    out[...] = src[abs(dy) - dy:abs(dy) - dy + h, abs(dx) - dx:abs(dx) - dx + w]
    return out


def environment(rx, ry, rz):
    """A studio around the panel seen in chrome: a soft box up left, a bright ceiling, a dark floor.

    A flat face reflects the camera's side of the room (mid grey); faces tilted up see the ceiling,
    faces tilted down the floor, with a dark horizon line well below straight ahead.
    """
    up = -ry
    base = 0.50 + 0.38 * np.tanh(up * 2.2) + 0.08 * rz
    box = np.exp(-(((rx + 0.45) / 0.32) ** 2 + ((ry + 0.50) / 0.26) ** 2)) * 1.2
    rim = np.exp(-(((rx - 0.55) / 0.25) ** 2 + ((ry - 0.1) / 0.5) ** 2)) * 0.30
    horizon = np.exp(-((up + 0.55) / 0.08) ** 2) * 0.30
    return base + box + rim - horizon


def shade(L):
    """Lit colour of a material stack, float RGB (not clipped)."""
    hgt = L.height * np.float32(L.scale)
    gy, gx = np.gradient(hgt)
    nz = np.ones_like(hgt)
    norm = np.sqrt(gx * gx + gy * gy + 1.0)
    nx, ny, nz = -gx / norm, -gy / norm, nz / norm
    ndl = nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2]
    diffuse = np.clip(ndl, 0, None)
    ndh = np.clip(nx * HALF[0] + ny * HALF[1] + nz * HALF[2], 0, 1)

    # Cast shadow: march towards the light; anything standing above the falling ray hides it.
    lx, ly = LIGHT[0], LIGHT[1]
    ln = np.hypot(lx, ly)
    occ = np.zeros_like(hgt)
    for i in range(1, SHADOW_STEPS + 1):
        t = i * SHADOW_STEP
        dx, dy = round(lx / ln * t), round(ly / ln * t)
        other = shift(hgt, -dx, -dy)
        occ = np.maximum(occ, other - hgt - t * SHADOW_SLOPE)
    occ = ndimage.gaussian_filter(occ, 2.5, mode="nearest", truncate=3.0)
    lit = 1.0 - np.clip(occ / 10.0, 0, 1) * 0.82

    # Ambient occlusion from the local height excess around each pixel.
    around = ndimage.gaussian_filter(hgt, AO_SIGMA, mode="nearest", truncate=4.0)
    ao = 1.0 - np.clip((around - hgt) / 24.0, 0, 1) * 0.6

    alb = L.albedo
    metal = L.metal[..., None]
    rough = L.rough
    gloss = L.gloss

    ambient = 0.30 * ao
    base = alb * (ambient + 0.95 * diffuse * lit)[..., None]
    spec = gloss * ndh ** rough * lit
    col = base + spec[..., None]

    # Chrome: the view ray (0, 0, -1) reflected about the normal looks up the environment.
    rx, ry, rz = 2 * nz * nx, 2 * nz * ny, 2 * nz * nz - 1
    env = environment(rx, ry, rz) * (0.35 + 0.65 * lit) * (0.5 + 0.5 * ao)
    chrome = alb * env[..., None] + (gloss * ndh ** (rough * 4) * lit * 1.5)[..., None]
    col = col * (1 - metal) + chrome * metal

    extra = np.zeros_like(col)
    if L.lights:
        xs, ys = L.grid
        for (px, py, pz, rgb, reach_d, reach_s) in L.lights:
            vx, vy, vz = px - xs, py - ys, np.full_like(xs, pz)
            d = np.sqrt(vx * vx + vy * vy + vz * vz)
            vx, vy, vz = vx / d, vy / d, vz / d
            ndl_p = np.clip(nx * vx + ny * vy + nz * vz, 0, None)
            hx, hy, hz = vx, vy, vz + 1.0
            hn = np.sqrt(hx * hx + hy * hy + hz * hz)
            ndh_p = np.clip((nx * hx + ny * hy + nz * hz) / hn, 0, 1)
            fall_d = 1.0 / (1.0 + (d / reach_d) ** 2) ** 2
            fall_s = 1.0 / (1.0 + (d / reach_s) ** 2) ** 2
            rgb = np.asarray(rgb)
            diff = (alb * (ndl_p * fall_d)[..., None]) * rgb
            sp = ((gloss + metal[..., 0]) * ndh_p ** np.maximum(rough, 8) * fall_s)[..., None] * rgb
            extra += diff + sp
    if L.falloff is not None:
        col = col * L.falloff[..., None]
    col = col + L.glow
    if np.any(L.bloom):
        b = L.bloom
        spread = np.zeros_like(b)
        for sigma, weight in ((3.0, 0.55), (10.0, 0.45), (28.0, 0.35)):
            for c in range(3):
                spread[..., c] += weight * ndimage.gaussian_filter(b[..., c], sigma, mode="constant", truncate=3.0)
        extra += b + spread
    if L.zone is not None:
        extra *= L.zone[..., None]
    return col + extra


def to_u8(col):
    """Filmic shoulder so bright lamps and highlights roll off instead of clipping flat."""
    c = np.asarray(col, np.float64)
    knee = 0.8
    over = c > knee
    c = np.where(over, knee + (1 - knee) * (1 - np.exp(-(c - knee) / (1 - knee))), c)
    return np.clip(np.round(np.clip(c, 0, 1) ** (1 / 1.0) * 255.0), 0, 255).astype(np.uint8)


def bevel(cover, width, profile="round"):
    """Height 0..1 rising over `width` pixels inside a mask's edge."""
    rows = np.flatnonzero(cover.any(axis=1))
    out = np.zeros(cover.shape, np.float32)
    if rows.size == 0:
        return out
    cols = np.flatnonzero(cover.any(axis=0))
    pad = int(width) + 3
    y0, y1 = max(rows[0] - pad, 0), min(rows[-1] + 1 + pad, cover.shape[0])
    x0, x1 = max(cols[0] - pad, 0), min(cols[-1] + 1 + pad, cover.shape[1])
    out[y0:y1, x0:x1] = _bevel(cover[y0:y1, x0:x1], width, profile)
    return out


def _bevel(cover, width, profile):
    inside = cover > 0.5
    d = ndimage.distance_transform_edt(inside).astype(np.float32)
    # anti-aliased edge: sub-pixel distance from coverage
    d = np.where(inside, d - 0.5 + cover, cover - 0.5 + 0.0)
    t = np.clip(d / max(width, 1e-3), 0, 1)
    if profile == "round":
        return np.sqrt(1 - (1 - t) ** 2)
    if profile == "cove":
        return t * t
    return t


def blur(a, sigma):
    return ndimage.gaussian_filter(a, sigma, mode="nearest", truncate=3.0)


def overlay(lit, base):
    """RGBA that turns base into lit when drawn over it (lamp pictures over the panel)."""
    t = lit.astype(np.float32) / 255.0
    b = base.astype(np.float32) / 255.0
    up = np.where(t > b, (t - b) / np.maximum(1 - b, 1e-6), 0)
    down = np.where(t < b, (b - t) / np.maximum(b, 1e-6), 0)
    a = np.clip(np.max(np.maximum(up, down), -1), 0, 1)
    a8 = np.round(a * 255).astype(np.uint8)
    a = a8.astype(np.float32) / 255.0
    c = b + (t - b) / np.maximum(a, 1e-6)[..., None]
    rgb = np.clip(np.round(c * 255), 0, 255).astype(np.uint8)
    rgb[a8 == 0] = 0
    return np.concatenate([rgb, a8[..., None]], -1)


def overlay_within(lit, base, what, margin=2, floor=3):
    """overlay(), for a picture cut round a text at a place the interface keeps in a table of its own: the
    text must lie wholly inside, clear of the picture's edge, or a changed size or place would cut it. Ink
    printed in relief shades its surroundings a level or two far around it; what differs by no more than
    `floor` levels is left out, so that the picture holds the text alone."""
    out = overlay(lit, base)
    out[out[..., 3] <= floor] = 0
    a = out[..., 3]
    if a[:margin].any() or a[-margin:].any() or a[:, :margin].any() or a[:, -margin:].any():
        raise SystemExit(f"artwork: {what} reaches the edge of its picture; widen its place in both tables")
    return out
