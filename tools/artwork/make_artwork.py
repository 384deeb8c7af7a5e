#!/usr/bin/python3
"""Draws every picture of the interface's resource manifest: the amplifier's face and back, the knob film
strips, switches, lamps, stickers, faders and the toolbar drawings.

    make_artwork.py --manifest tools/uiart/manifest.csv --fonts DIR --out DIR [--previews DIR] [--jobs N]
    make_artwork.py ... --subset      # the reproducibility subset: a reduced panel and every tenth frame

The output is byte-for-byte the same on every run: fixed seeds, no time stamps, no thread-order effects.
"""
import argparse
import csv
import glob
import io
import os
import shutil
import sys
import tempfile
import time
from concurrent.futures import ProcessPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import numpy as np  # noqa: E402
from PIL import Image  # noqa: E402

import back  # noqa: E402
import front  # noqa: E402
import icons  # noqa: E402
import metronome  # noqa: E402
import parts  # noqa: E402
import relief  # noqa: E402
import shapes  # noqa: E402
import sprites  # noqa: E402
import tuner  # noqa: E402

FRAMES = 127
REST_FRAME = 63  # the knob's angle in the panels under the strips (12 o'clock)
JPEG_QUALITY = 92
DONE_MARKER = ".drawn"  # written last: a folder without it is unfinished
WEIGHTS = ("Bold", "Medium", "Regular", "Light")


# ---------------------------------------------------------------- inputs

def read_manifest(path):
    with open(path, newline="") as f:
        rows = [r for r in csv.DictReader(f)]
    return [r for r in rows if r["present"] == "yes" and r["format"] != "ttf"]


def find_fonts(folder):
    found = {}
    for weight in WEIGHTS:
        pats = [f"Montserrat_{weight}.ttf", f"Montserrat-{weight}.ttf", f"*/Montserrat_[0-9]00{weight}.ttf",
                f"Montserrat_[0-9]00{weight}.ttf", f"**/Montserrat_[0-9]00{weight}.ttf"]
        for p in pats:
            hits = sorted(glob.glob(os.path.join(folder, p), recursive=True))
            if hits:
                found[weight] = hits[0]
                break
        if weight not in found:
            sys.exit(f"make_artwork: no Montserrat {weight} face under {folder}")
    return found


_fonts = None


def fonts(paths):
    global _fonts
    if _fonts is None:
        _fonts = {w: shapes.Font(p) for w, p in paths.items()}
    return _fonts


# ---------------------------------------------------------------- encoding

def u8(col):
    return relief.to_u8(col)


def encode(img, fmt, alpha):
    """PNG or JPEG bytes; opaque pictures that the manifest wants with alpha get a solid alpha channel."""
    buf = io.BytesIO()
    if fmt == "jpg":
        Image.fromarray(img[..., :3]).save(buf, "JPEG", quality=JPEG_QUALITY, subsampling=0)
    else:
        if alpha and img.shape[2] == 3:
            img = np.concatenate([img, np.full(img.shape[:2] + (1,), 255, np.uint8)], -1)
        if not alpha:
            img = img[..., :3]
        Image.fromarray(img).save(buf, "PNG", compress_level=7)
    return buf.getvalue()


def crop(img, rect, s=1.0):
    x, y, w, h = [int(round(v * s)) for v in rect]
    return img[y:y + h, x:x + w]


# ---------------------------------------------------------------- front

def front_states():
    rest = parts.knob_angle(REST_FRAME)
    off = front.State(knob=rest)
    on = front.State(power_up=True, power_lit=True, lamp1=True, lamp2=True, sw1_up=True, sw2_up=True, egg=True,
                     knob=rest)
    return off, on


def task_front(fontpaths, previews):
    f = fonts(fontpaths)
    off, on = front_states()
    a = u8(front.render(off, f))
    b = u8(front.render(on, f))
    out = {
        "background_jpg": a,
        "PowerSwitchOff_png": crop(a, front.POWER_RECT),
        "PowerSwitchOn_png": crop(b, front.POWER_RECT),
        "Switch1_Down_jpg": crop(a, front.SWITCH1_RECT),
        "Switch2_Down_jpg": crop(a, front.SWITCH2_RECT),
        "Switch1_Up_jpg": crop(b, front.SWITCH1_RECT),
        "Switch2_Up_jpg": crop(b, front.SWITCH2_RECT),
        "Lamp_reflection_left_jpg": crop(b, front.REFL_LEFT),
        "Lamp_reflection_bottom_jpg": crop(b, front.REFL_BOTTOM),
        "PedalLampOn_png": relief.overlay(crop(b, front.LAMP1_RECT), crop(a, front.LAMP1_RECT)),
        "LED_FX_on_png": relief.overlay(crop(b, front.LAMP2_RECT), crop(a, front.LAMP2_RECT)),
        "RZT_easterEgg_png": relief.overlay(crop(b, front.EGG_RECT), crop(a, front.EGG_RECT)),
        "Tagline_png": relief.overlay_within(u8(front.render(front.State(knob=off.knob, tagline=True), f, front.TAGLINE_RECT)),
                                             crop(a, front.TAGLINE_RECT), "the tagline"),
    }
    extra = {}
    if previews:
        # what the window shows: the panel with the switch pictures and the lit overlays laid over it
        extra["front_lamps_off"] = a
        extra["front_lamps_on"] = b
    return out, extra


def task_power_states(fontpaths):
    f = fonts(fontpaths)
    rest = parts.knob_angle(REST_FRAME)
    up_dark = front.State(power_up=True, knob=rest)
    down_lit = front.State(power_up=False, power_lit=True, knob=rest)
    return {"PowerSwitchOnOff_png": u8(front.render(up_dark, f, front.POWER_RECT)),
            "PowerSwitchOffOn_png": u8(front.render(down_lit, f, front.POWER_RECT))}, {}


def frame_renderer(build, state, rect, s=1.0):
    """Builds the panel around a knob once; each call adds the knob at an angle and shades that window."""
    cv, (oy, ox, h, w) = parts.window_canvas([int(round(v * s)) for v in rect], s, relief.REACH)
    static = build(cv, state)

    def render(paint_knob):
        L = static.copy()
        paint_knob(L, cv)
        return u8(relief.shade(L)[oy:oy + h, ox:ox + w])
    return render


def task_main_knob(fontpaths, frames):
    f = fonts(fontpaths)
    state = front.State(knob=None)
    render = frame_renderer(lambda cv, st: front.build(cv, st, f), state, front.KNOB_RECT)
    out = {}
    for i in frames:
        a = parts.knob_angle(i, FRAMES)
        out["DialWithRef%04d_png" % i] = render(
            lambda L, cv, a=a: parts.skirted_knob(L, cv, *front.KNOB_CENTRE, a, front.FACE_TOP))
    return out, {}


# ---------------------------------------------------------------- back

def back_rest_angles(skip=None):
    ang = {}
    for strip, places in back.KNOBS.items():
        for i in range(len(places)):
            if (strip, i) != skip:
                ang[(strip, i)] = parts.knob_angle(REST_FRAME)
    return ang


def task_back(fontpaths, previews):
    f = fonts(fontpaths)
    off = back.State(sync=-1, pingpong=-1, angles=back_rest_angles())
    on = back.State(reverb=True, delay=True, sync=1, pingpong=1, angles=back_rest_angles())
    a = u8(back.render(off, f))
    b = u8(back.render(on, f))
    disabled = back.State(sync=-1, pingpong=0, pingpong_disabled=True, angles=back_rest_angles())
    out = {
        "backpanel_jpg": a,
        "SyncOff_png": crop(a, back.SYNC_RECT),
        "SyncOn_png": crop(b, back.SYNC_RECT),
        "PingPongOff_png": crop(a, back.PINGPONG_RECT),
        "PingPongOn_png": crop(b, back.PINGPONG_RECT),
        "PingPongDisabled_png": u8(back.render(disabled, f, back.PINGPONG_RECT)),
        "LED_Reverb_on_png": relief.overlay(crop(b, back.REVERB_LAMP_RECT), crop(a, back.REVERB_LAMP_RECT)),
        "LED_Delay_on_png": relief.overlay(crop(b, back.DELAY_LAMP_RECT), crop(a, back.DELAY_LAMP_RECT)),
    }
    extra = {"back": a, "back_lamps_on": b} if previews else {}
    return out, extra


def task_back_knob(fontpaths, strip, frames, s=1.0):
    f = fonts(fontpaths)
    state = back.State(sync=-1, pingpong=-1, angles=back_rest_angles(skip=(strip, 0)))
    x, y = back.KNOBS[strip][0]
    render = frame_renderer(lambda cv, st: back.build(cv, st, f), state, (x, y, back.KNOB_SIZE, back.KNOB_SIZE), s)
    cx, cy = back.knob_centre(strip, 0)
    out = {}
    for i in frames:
        a = parts.knob_angle(i, FRAMES)
        out["%s_%04d_png" % (strip, i)] = render(
            lambda L, cv, a=a: parts.chicken_head(L, cv, cx, cy, a, back.TOP, **back.KNOB_LOOK[strip]))
    return out, {}


# ---------------------------------------------------------------- small pictures and drawings

def icon_set(rows, f, placed=None):
    """Every drawing of the manifest and the PNG twins, keyed by identifier; placed (a dict) also receives
    pixels of the drawings that have a place on the canvas, for the previews."""
    def size(ident):
        r = rows[ident]
        return float(r["width"]), float(r["height"])

    out = {}
    for ident in rows:
        fmt = rows[ident]["format"]
        w, h = size(ident)
        hover = "hover" in ident or ident.startswith("SettingsHover")
        base = ident.rsplit("_", 1)[0]
        ic = None
        if base in ("SettingsOff", "SettingsHover"):
            ic = icons.menu(w, h, hover)
        elif base.startswith("CAB_"):
            kind = base.split("_")[1]
            kind = {"1": 1, "2": 2, "3": 3, "off": "off", "IR": "ir"}[kind]
            ic = icons.cabinet(w, h, kind, hover)
        elif base == "Ostrel_technology_logo":
            ic = icons.ostrel_logo(w, h, f["Bold"], f["Light"])
        elif base in ("rec", "rec_hover"):
            ic = icons.rec_button(w, h, f["Bold"], hover)
        elif base == "rec_circle":
            ic = icons.rec_circle()
        elif base in ("folder", "folder_hover"):
            ic = icons.folder(hover)
        elif base.startswith("tuner_button"):
            ic = icons.tuner(w, h, base.endswith("_on"))
        elif base == "Settings_Logo":
            ic = icons.logo_emblem(w, h, f["Bold"], f["Medium"])
        elif base == "MainMenu_Icon":
            ic = icons.menu(w, h, False, bezel=False)
        elif base == "info":
            ic = icons.info(w, h)
        elif base == "Delete_button_51x51":
            ic = icons.close_button(w, h)
        elif fmt == "svg" and metronome.drawing(ident, w, h) is not None:
            ic = metronome.drawing(ident, w, h, f["Medium"])
        else:
            ic = icons.preset_icon(base, w, h, f["Bold"])
        if ic is None:
            continue
        if fmt == "svg":
            out[ident] = ic.svg().encode()
            shown = not hover and not ident.endswith("_on_svg") and (
                not ident.startswith("CAB_") or ident == "CAB_1_svg")
            if placed is not None and rows[ident]["x"] and shown:
                placed[ident] = ic.raster(int(round(w)), int(round(h)))
        else:
            out[ident] = ic.raster(int(w), int(h))
    return out


def task_small(fontpaths, rows, previews=False):
    f = fonts(fontpaths)
    placed = {} if previews else None
    out = icon_set(rows, f, placed)
    makers = {
        "FaderHandle_png": lambda: sprites.fader_handle(False),
        "FaderHandle_hover_png": lambda: sprites.fader_handle(True),
        "FaderHandle_metronome_png": lambda: sprites.fader_handle(False),
        "FaderHandle_metronome_hover_png": lambda: sprites.fader_handle(True),
        "Sticker_back_png": lambda: sprites.sticker(462, 192, "FX PANEL", "REVERB \u00b7 DELAY", False, f, False),
        "Sticker_back_hover_png": lambda: sprites.sticker(462, 192, "FX PANEL", "REVERB \u00b7 DELAY", False, f, True),
        "Sticker_front_png": lambda: sprites.sticker(516, 222, "FRONT", "BACK TO THE AMP", True, f, False),
        "Sticker_front_hover_png": lambda: sprites.sticker(516, 222, "FRONT", "BACK TO THE AMP", True, f, True),
        "Delay__label_hover_png": lambda: sprites.underline_glow(319, 16, back.DELAY_COLOUR),
        "Reverb_label_hover_png": lambda: sprites.underline_glow(378, 16, back.REVERB_COLOUR),
    }
    for ident, make in makers.items():
        if ident in rows:
            out[ident] = make()
    return out, ({"placed": placed} if previews else {})


def is_tuner_picture(row):
    """The tuner popup's own pictures (its toolbar drawings' PNG twins are drawn with the other icons)."""
    return row["bundle"] == "tuner" and not row["identifier"].startswith("tuner_button")


def task_tuner(fontpaths, rows, previews=False):
    out = tuner.pictures(fonts(fontpaths), rows)
    extra = {}
    if previews and all(i in out for i in ("tuner_bg_jpg", "A_png", "Arrow_red_56x64_png")):
        extra["tuner_preview"] = tuner.preview(out)
    return out, extra


# ---------------------------------------------------------------- driver

def run_task(args):
    name, fn, fargs = args
    t = time.time()
    out, extra = fn(*fargs)
    return name, out, extra, time.time() - t


def plan(rows, fontpaths, subset, previews):
    ids = set(rows)
    tasks = []
    if subset:
        tasks.append(("back-knob", task_back_knob, (fontpaths, "dial1", list(range(0, FRAMES, 10)))))
        tasks.append(("small", task_small, (fontpaths, {k: v for k, v in rows.items() if v["format"] == "svg"})))
        tasks.append(("panel", task_subset_panel, (fontpaths,)))
        return tasks
    chunks = 4
    main = [i for i in range(FRAMES) if "DialWithRef%04d_png" % i in ids]
    for c in range(chunks):
        tasks.append((f"main-knob-{c}", task_main_knob, (fontpaths, main[c::chunks])))
    for strip in back.KNOBS:
        fr = [i for i in range(FRAMES) if "%s_%04d_png" % (strip, i) in ids]
        for c in range(2):
            tasks.append((f"{strip}-{c}", task_back_knob, (fontpaths, strip, fr[c::2])))
    tasks.append(("front", task_front, (fontpaths, previews)))
    tasks.append(("back", task_back, (fontpaths, previews)))
    tasks.append(("power", task_power_states, (fontpaths,)))
    small = {k: v for k, v in rows.items() if not is_tuner_picture(v)}
    tasks.append(("small", task_small, (fontpaths, small, previews)))
    tasks.append(("tuner", task_tuner, (fontpaths, {k: v for k, v in rows.items() if is_tuner_picture(v)}, previews)))
    return tasks


SUBSET_SCALE = 0.25


def task_subset_panel(fontpaths):
    f = fonts(fontpaths)
    off, _ = front_states()
    return {"background_jpg": u8(front.render(off, f, s=SUBSET_SCALE))}, {}


def _over(canvas, img, x, y, w=None, h=None):
    """Draws an RGBA or RGB picture over a float canvas at (x, y), stretched to w x h."""
    im = Image.fromarray(img)
    if w is not None and (w, h) != im.size:
        im = im.resize((w, h), Image.LANCZOS)
    a = np.asarray(im.convert("RGBA")).astype(np.float32) / 255.0
    region = canvas[y:y + a.shape[0], x:x + a.shape[1]]
    region[...] = region * (1 - a[..., 3:]) + a[..., :3] * a[..., 3:]


def window_views(results, rows, extras):
    """Review pictures: the panels with what the window lays over them (switches, stickers, faders, toolbar)."""
    views = {}
    placed = extras.get("placed", {})

    def rail(c):
        """What stays in front of both panels: fader handles (as the fader paints them) and the toolbar."""
        for fx, p in ((117.64, 0.72), (725.14, 0.6)):
            side = 61
            _over(c, results["FaderHandle_png"], int(round(fx + (432.19 - side) * p)), 1639, side, side)
        for ident, img in placed.items():
            _over(c, img, int(round(float(rows[ident]["x"]))), int(round(float(rows[ident]["y"]))))

    if "front_lamps_off" in extras:
        for name, lit in (("front_lamps_off", False), ("front_lamps_on", True)):
            c = extras[name].astype(np.float32) / 255.0
            _over(c, results["PowerSwitchOn_png" if lit else "PowerSwitchOff_png"], 314, 597)
            _over(c, results["Switch1_Up_jpg" if lit else "Switch1_Down_jpg"], 946, 840)
            _over(c, results["Switch2_Up_jpg" if lit else "Switch2_Down_jpg"], 1266, 840)
            _over(c, results["Sticker_back_png"], 1912, 1260)
            _over(c, results["Tagline_png"], *front.TAGLINE_RECT[:2])
            rail(c)
            views[name] = np.clip(np.round(c * 255), 0, 255).astype(np.uint8)
    if "tuner_preview" in extras:
        views["tuner_popup"] = extras["tuner_preview"]
    if "back" in extras:
        for name in ("back", "back_lamps_on"):
            c = extras[name].astype(np.float32) / 255.0
            _over(c, results["Sticker_front_png"], 1883, 1253)
            rail(c)
            views[name] = np.clip(np.round(c * 255), 0, 255).astype(np.uint8)
    return views


def kind_of(ident, fmt):
    if ident.startswith(("DialWithRef", "dial1_", "dial2_", "dial3_")):
        return "knob frames"
    if ident in ("background_jpg", "backpanel_jpg"):
        return "panels"
    return {"svg": "drawings"}.get(fmt, "pictures")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--manifest", required=True)
    ap.add_argument("--fonts", required=True, help="folder holding the Montserrat faces")
    ap.add_argument("--out", required=True)
    ap.add_argument("--previews", help="folder for the review pictures (front lamps on and off, back)")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--subset", action="store_true", help="reduced panel, every tenth frame of one strip, drawings")
    ap.add_argument("--keep-existing", action="store_true",
                    help="leave an existing output folder alone (a shared cache that another build filled)")
    args = ap.parse_args()
    marker = os.path.join(args.out, DONE_MARKER)
    if args.keep_existing and os.path.exists(marker):
        print(f"make_artwork: {args.out} is already drawn")
        return

    t0 = time.time()
    rows = {r["identifier"]: r for r in read_manifest(args.manifest)}
    fontpaths = find_fonts(args.fonts)
    tasks = plan(rows, fontpaths, args.subset, bool(args.previews))
    # largest first so two workers finish together
    order = {"front": 0, "back": 1}
    tasks.sort(key=lambda t: order.get(t[0], 2))

    results, extras, times = {}, {}, {}
    if args.jobs > 1:
        with ProcessPoolExecutor(max_workers=args.jobs) as ex:
            for name, out, extra, dt in ex.map(run_task, tasks):
                results.update(out)
                extras.update(extra)
                times[name] = dt
    else:
        for t in tasks:
            name, out, extra, dt = run_task(t)
            results.update(out)
            extras.update(extra)
            times[name] = dt

    missing = [i for i in rows if i not in results and not args.subset]
    if missing:
        sys.exit("make_artwork: nothing draws " + ", ".join(missing))

    parent = os.path.dirname(os.path.abspath(args.out)) or "."
    os.makedirs(parent, exist_ok=True)
    tmp = tempfile.mkdtemp(prefix=".artwork-", dir=parent)
    sizes = {}
    for ident in sorted(results):
        r = rows.get(ident)
        data = results[ident]
        fmt = r["format"]
        if fmt != "svg":
            w, h = int(r["width"]), int(r["height"])
            if args.subset and ident == "background_jpg":
                w, h = int(round(w * SUBSET_SCALE)), int(round(h * SUBSET_SCALE))
            if data.shape[:2] != (h, w):
                sys.exit(f"make_artwork: {ident} is {data.shape[1]} x {data.shape[0]}, the manifest wants {w} x {h}")
            data = encode(data, fmt, r["alpha"] == "yes")
        name = ident[: ident.rfind("_")] + "." + fmt
        with open(os.path.join(tmp, name), "wb") as fh:
            fh.write(data)
        k = kind_of(ident, fmt)
        n, b = sizes.get(k, (0, 0))
        sizes[k] = (n + 1, b + len(data))
    with open(os.path.join(tmp, DONE_MARKER), "w") as fh:
        fh.write("drawn\n")
    # the build system may have made the folder (empty) before running us; a finished one has the marker
    if os.path.isdir(args.out) and not os.path.exists(marker):
        shutil.rmtree(args.out, ignore_errors=True)
    elif os.path.isdir(args.out) and not args.keep_existing:
        shutil.rmtree(args.out)
    try:
        os.rename(tmp, args.out)
    except OSError:
        if not os.path.exists(marker):
            raise
        shutil.rmtree(tmp)  # another build drew the same inputs first

    if args.previews:
        os.makedirs(args.previews, exist_ok=True)
        for name, img in sorted(window_views(results, rows, extras).items()):
            for w in (2430, 810):
                im = Image.fromarray(img)
                if w != im.width:
                    im = im.resize((w, w * im.height // im.width), Image.LANCZOS)
                im.save(os.path.join(args.previews, f"{name}_{w}.png"), compress_level=6)

    total = sum(b for _, b in sizes.values())
    for k in sorted(sizes):
        n, b = sizes[k]
        print(f"{k:12s} {n:4d} files {b / 1e6:8.2f} MB")
    print(f"{'total':12s} {sum(n for n, _ in sizes.values()):4d} files {total / 1e6:8.2f} MB")
    slowest = sorted(times.items(), key=lambda kv: -kv[1])[:3]
    print("run time %.1f s on %d worker(s); slowest: %s" % (
        time.time() - t0, args.jobs, ", ".join(f"{n} {d:.1f} s" for n, d in slowest)))


if __name__ == "__main__":
    main()
