"""Scenes for the pattern matchers: a pattern and a frame that holds it at a
known place, angle and scale (or does not hold it at all).

Coordinates here are top-down pixel centres, as numpy and OpenCV index; the
cases' truths give the modules' own coordinates (y counted from the bottom
row), which truth() converts to.
"""
import functools
import math
import os

import cv2
import numpy as np
from skimage import data as photos

import label_look


def photo(name, colour):
    """A photograph that the image-processing data package ships, as BGR or grey."""
    return _photo(name, colour).copy()


@functools.lru_cache(maxsize=None)
def _photo(name, colour):
    if name == "plain":  # a dark ground as under a part; uneven light is a variation of its own
        img = np.full((400, 512), 40, np.uint8)
        return cv2.cvtColor(img, cv2.COLOR_GRAY2BGR) if colour else img
    if name == "scene_grey":  # the repository's drawn sample scene: a ring, a disc, bars
        img = cv2.imread(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples", "scene_grey.png"),
                         cv2.IMREAD_GRAYSCALE)
        return cv2.cvtColor(img, cv2.COLOR_GRAY2BGR) if colour else img
    img = getattr(photos, name)()
    if img.ndim == 3 and img.shape[2] == 4:
        img = img[:, :, :3]
    if img.ndim == 2:
        return cv2.cvtColor(img, cv2.COLOR_GRAY2BGR) if colour else img.copy()
    bgr = cv2.cvtColor(img, cv2.COLOR_RGB2BGR)
    return bgr if colour else cv2.cvtColor(bgr, cv2.COLOR_BGR2GRAY)


def photo_cut(case, colour, name=None):
    """The case's cut (its x, y, w, h cells) of a photograph, its own unless named."""
    x, y, w, h = (int(case[k]) for k in ("x", "y", "w", "h"))
    return photo(name or case["photo"], colour)[y:y + h, x:x + w].copy()


def case_inputs(case):
    """The case's "inputs" cell, "name=v[,v...];name=...", as lists of numbers by name."""
    out = {}
    for cell in filter(None, case["inputs"].split(";")):
        key, _, values = cell.partition("=")
        out[key] = [float(v) for v in values.split(",")]
    return out

def drawing(kind, w, h, seed, colour):
    """A pattern drawn from nothing: sharp shapes (on 1 px stripes for
    "stripes"), a word, or a smooth texture."""
    rng = np.random.default_rng(seed)
    if kind == "texture":
        # Smooth: noise low-passed to features about a fifth of the pattern.
        noise = rng.normal(0, 1, (h, w, 3 if colour else 1)).astype(np.float32)
        sigma = max(w, h) / 10
        img = cv2.GaussianBlur(noise, (0, 0), sigma)
        img = img.reshape(h, w, -1)
        img = (img - img.min()) / max(1e-6, float(img.max() - img.min())) * 200 + 28
        img = img.astype(np.uint8)
        return img if colour else img[:, :, 0]
    if kind == "part":
        return part(w, h, rng, colour)
    bg = rng.integers(170, 240, 3).tolist()
    img = np.zeros((h, w, 3), np.uint8)
    img[:] = bg
    if kind == "stripes":  # 1 px stripes under the shapes
        img[:, ::2] = rng.integers(20, 90, 3).tolist()
    if kind == "word":
        text = "".join(rng.choice(list("ABCDEFGHKMNPRSTUVWXZ0123456789"), 5))
        scale = h / 30
        (tw, th), _ = cv2.getTextSize(text, cv2.FONT_HERSHEY_SIMPLEX, scale, max(1, int(scale * 2)))
        scale *= min(1.0, 0.9 * w / tw)
        (tw, th), _ = cv2.getTextSize(text, cv2.FONT_HERSHEY_SIMPLEX, scale, max(1, int(scale * 2)))
        cv2.putText(img, text, ((w - tw) // 2, (h + th) // 2), cv2.FONT_HERSHEY_SIMPLEX, scale,
                    rng.integers(0, 80, 3).tolist(), max(1, int(scale * 2)), cv2.LINE_AA)
    else:  # shapes: a small technical drawing of strokes, boxes and discs
        for _ in range(6):
            c = rng.integers(0, 110, 3).tolist()
            x0, x1 = sorted(rng.integers(0, w, 2))
            y0, y1 = sorted(rng.integers(0, h, 2))
            t = int(rng.integers(1, max(2, min(w, h) // 12)))
            what = rng.integers(0, 3)
            if what == 0:
                cv2.rectangle(img, (int(x0), int(y0)), (int(x1), int(y1)), c, t)
            elif what == 1:
                r = int(max(3, min(x1 - x0, y1 - y0) // 2))
                cv2.circle(img, (int((x0 + x1) // 2), int((y0 + y1) // 2)), r, c, -1 if t < 3 else t)
            else:
                cv2.line(img, (int(x0), int(y0)), (int(x1), int(y1)), c, t)
    return img if colour else cv2.cvtColor(img, cv2.COLOR_BGR2GRAY)


def part(w, h, rng, colour):
    """A light machined part on a dark ground: an irregular polygon with one
    round hole, drawn 4x and averaged down so its borders are antialiased."""
    k = 4
    n = int(rng.integers(5, 8))
    angles = np.sort(rng.uniform(0, 2 * math.pi, n))
    radii = rng.uniform(0.55, 0.95, n)
    pts = np.stack([w / 2 + np.cos(angles) * radii * (w / 2 - 3), h / 2 + np.sin(angles) * radii * (h / 2 - 3)], 1)
    big = np.full((h * k, w * k), 40, np.uint8)
    cv2.fillPoly(big, [np.round(pts * k).astype(np.int32)], 210)
    r = min(w, h) * rng.uniform(0.08, 0.14)
    cv2.circle(big, (int((w / 2 + rng.uniform(-0.1, 0.1) * w) * k), int((h / 2 + rng.uniform(-0.1, 0.1) * h) * k)),
               int(r * k), 40, -1)
    img = cv2.resize(big, (w, h), interpolation=cv2.INTER_AREA)
    return cv2.cvtColor(img, cv2.COLOR_GRAY2BGR) if colour else img


def coverage(w, h, inside):
    """The share of each pixel's 16 samples that `inside(x, y)` holds."""
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    hits = np.zeros((h, w))
    for sy in range(4):
        for sx in range(4):
            hits += inside(xx + (sx + 0.5) / 4 - 0.5, yy + (sy + 0.5) / 4 - 0.5)
    return hits / 16


def covered_picture(case, w, h, inside):
    """The case's fg over its bg where `inside` (x, y up from the bottom row)
    covers each pixel, as a top-down picture under the case's camera."""
    cover = coverage(w, h, inside)
    fg, bg = float(case["fg"]), float(case["bg"])
    img = np.clip(bg * (1 - cover) + fg * cover + 0.5, 0, 255).astype(np.uint8)[::-1].copy()
    return camera(img, case["camera"], int(case["seed"]))


def turn_about(cx, cy, angle, scale):
    """The 2 x 3 map that turns (positive: anticlockwise as shown) and scales about a point."""
    return cv2.getRotationMatrix2D((float(cx), float(cy)), float(angle), float(scale))


def tilt_about(cx, cy, degrees, towards, width):
    """A 3 x 3 perspective that leaves (cx, cy) in place and foreshortens the
    plane as a camera tilted by `degrees` in direction `towards` would."""
    k = math.tan(math.radians(degrees)) / width
    a = math.radians(towards)
    t = np.array([[1, 0, -cx], [0, 1, -cy], [0, 0, 1]], np.float64)
    p = np.array([[1, 0, 0], [0, 1, 0], [k * math.cos(a), k * math.sin(a), 1]], np.float64)
    return np.linalg.inv(t) @ p @ t


def warp_frame(img, m, size):
    if m.shape[0] == 2:
        return cv2.warpAffine(img, m, size, flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_REFLECT)
    return cv2.warpPerspective(img, m, size, flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_REFLECT)


def paste(frame, pattern, cx, cy, angle, scale, mask=None):
    """Blends the pattern turned and scaled about its centre into the frame at
    (cx, cy); `mask` (0..1 a pixel) lays down only that much of it."""
    ph, pw = pattern.shape[:2]
    m = turn_about((pw - 1) / 2, (ph - 1) / 2, angle, scale)
    m[0, 2] += cx - (pw - 1) / 2
    m[1, 2] += cy - (ph - 1) / 2
    size = (frame.shape[1], frame.shape[0])
    moved = cv2.warpAffine(pattern, m, size, flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_REPLICATE)
    # Coverage of the pattern's own pixels, area-weighted at its border.
    cover = cv2.warpAffine(np.ones((ph, pw), np.float32) if mask is None else mask.astype(np.float32), m, size,
                           flags=cv2.INTER_LINEAR,
                           borderMode=cv2.BORDER_CONSTANT, borderValue=0)
    if frame.ndim == 3:
        cover = cover[:, :, None]
    out = frame.astype(np.float32) * (1 - cover) + moved.astype(np.float32) * cover
    return np.clip(out + 0.5, 0, 255).astype(np.uint8)


def clutter(img, count, seed, keep=None):
    """Strokes and blobs of other objects, none over the box `keep` (x0, y0, x1, y1)."""
    rng = np.random.default_rng(seed)
    h, w = img.shape[:2]
    out = img.copy()
    drawn = 0
    for _ in range(count * 20):
        if drawn == count:
            break
        x, y = int(rng.integers(0, w)), int(rng.integers(0, h))
        r = int(rng.integers(4, max(6, min(w, h) // 10)))
        if keep and x + r >= keep[0] and x - r <= keep[2] and y + r >= keep[1] and y - r <= keep[3]:
            continue
        c = rng.integers(0, 256, 3).tolist() if out.ndim == 3 else int(rng.integers(0, 256))
        if rng.integers(0, 2):
            cv2.circle(out, (x, y), r, c, -1, cv2.LINE_AA)
        else:
            cv2.rectangle(out, (x - r, y - r // 2), (x + r, y + r // 2), c, -1)
        drawn += 1
    return out


def camera(img, look, seed):
    """The photometric variations a camera adds, named as `what:amount`."""
    if not look or look == "-":
        return img
    rng = np.random.default_rng(seed)
    what, amount = look.split(":")
    amount = float(amount)
    f = img.astype(np.float32)
    if what == "blur":
        f = cv2.GaussianBlur(f, (0, 0), amount)
    elif what == "noise":
        f = f + rng.normal(0, amount, f.shape).astype(np.float32)
    elif what == "contrast":
        f = 128 + (f - 128) * amount
    elif what == "light":
        h, w = img.shape[:2]
        yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
        gain = 1 - amount * (0.5 + 0.5 * np.cos((xx / w * 1.3 + yy / h * 0.7) * math.pi))
        f = f * (gain[:, :, None] if f.ndim == 3 else gain)
    elif what == "jpeg":
        ok, buf = cv2.imencode(".jpg", img, [cv2.IMWRITE_JPEG_QUALITY, int(amount)])
        return cv2.imdecode(buf, cv2.IMREAD_UNCHANGED)
    else:
        raise ValueError("unknown camera variation " + look)
    return np.clip(f + 0.5, 0, 255).astype(np.uint8)


def cameras(img, looks, seed):
    """Several camera variations in turn, "what:amount,what:amount"."""
    for look in looks.split(","):
        img = camera(img, look, seed)
    return img


def nothing(kind, w, h, seed):
    """A frame with no shape in it: uniform noise over every grey level
    ("noise") or a checkerboard of 3 px squares ("checker")."""
    if kind == "noise":
        return np.random.default_rng(seed).integers(0, 256, (h, w)).astype(np.uint8)
    yy, xx = np.mgrid[0:h, 0:w]
    return (((xx // 3 + yy // 3) % 2) * 255).astype(np.uint8)


def truth(frame_h, cx, cy, angle, scale):
    """The modules' coordinates: y counts rows from the bottom of the frame."""
    return "%.2f,%.2f,%.2f,%.3f" % (cx, frame_h - 1 - cy, angle, scale)


def _cut(img, cx, cy, pw, ph):
    x0 = int(round(cx - (pw - 1) / 2))
    y0 = int(round(cy - (ph - 1) / 2))
    return img[y0:y0 + ph, x0:x0 + pw].copy()


def covering(img, fw, fh):
    """A photograph enlarged (keeping its shape) and cut to cover a frame
    larger than itself; one that covers the frame comes back as it is."""
    h, w = img.shape[:2]
    if fw <= w and fh <= h:
        return img
    k = max(fw / w, fh / h)
    big = cv2.resize(img, (max(fw, int(math.ceil(w * k))), max(fh, int(math.ceil(h * k)))),
                     interpolation=cv2.INTER_CUBIC)
    return big[:fh, :fw].copy()


def printed(pattern, case, seed):
    """The pattern as printed on the object (the case's "print" looks:
    halftone, ink, glare), each colour through the same screen and ink."""
    if not case.get("print"):
        return pattern
    if pattern.ndim == 2:
        out = label_look.apply(pattern, case, np.random.default_rng(seed))
    else:
        out = np.stack([label_look.apply(pattern[:, :, k], case, np.random.default_rng(seed)) for k in range(3)], 2)
    return np.clip(out + 0.5, 0, 255).astype(np.uint8)


def laid(frame, pattern, case, seed, cx, cy, angle, scale):
    """The pattern printed and laid into the frame. Looks "cutout": only a
    drawn part is laid down (on the frame's surface), not its dark ground."""
    looks = case.get("print", "").split(",")
    mask = None
    if "cutout" in looks:
        g = pattern if pattern.ndim == 2 else cv2.cvtColor(pattern, cv2.COLOR_BGR2GRAY)
        mask = np.clip((g.astype(np.float32) - 40) / 170, 0, 1)
    return paste(frame, printed(pattern, case, seed), cx, cy, angle, scale, mask)


def decoys(frame, pattern, seed, cx, cy):
    """Two look-alikes of the pattern beside its copy at (cx, cy): its mirror
    image, and the pattern with its lower half taken from elsewhere in the
    frame; each unturned, on the pixel grid, clear of the copy and of each
    other."""
    rng = np.random.default_rng(seed)
    ph, pw = pattern.shape[:2]
    fh, fw = frame.shape[:2]
    half = pattern.copy()
    ox, oy = int(rng.integers(0, fw - pw)), int(rng.integers(0, fh - ph))
    half[ph // 2:] = frame[oy + ph // 2:oy + ph, ox:ox + pw]
    taken = [(cx, cy)]
    for look in (pattern[:, ::-1].copy(), half):
        for _ in range(1000):
            x = int(rng.integers(pw, fw - pw)) + cx % 1
            y = int(rng.integers(ph, fh - ph)) + cy % 1
            if all(abs(x - tx) > 1.5 * pw or abs(y - ty) > 1.5 * ph for tx, ty in taken):
                break
        taken.append((x, y))
        frame = paste(frame, look, x, y, 0.0, 1.0)
    return frame


def build(case):
    """The (frame, pattern) of one case line; see the families' cases.tsv."""
    colour = case["method"] in ("colour", "color")
    seed = int(case["seed"])
    fw, fh = int(case["fw"]), int(case["fh"])
    cx, cy = float(case["cx"]), float(case["cy"])
    pw, ph = int(case["pw"]), int(case["ph"])
    angle, scale = float(case["angle"]), float(case["scale"])
    tilt = float(case.get("tilt", 0) or 0)
    src = covering(photo(case["photo"], colour), fw, fh)
    kind = case["kind"]
    if kind in ("copy", "turn"):
        pattern = _cut(src, cx, cy, pw, ph)
        if angle or scale != 1 or tilt:
            size = (src.shape[1], src.shape[0])
            src = warp_frame(src, turn_about(cx, cy, angle, scale), size)
            if tilt:
                towards = float(np.random.default_rng(seed).uniform(0, 360))
                src = warp_frame(src, tilt_about(cx, cy, tilt, towards, fw), size)
        frame = src[:fh, :fw].copy()
    elif kind == "decoys":
        pattern = _cut(src, cx, cy, pw, ph)
        frame = decoys(src[:fh, :fw].copy(), pattern, seed, cx, cy)
    elif kind == "paste":
        pattern = drawing(case["drawing"], pw, ph, seed, colour)
        frame = laid(src[:fh, :fw], pattern, case, seed, cx, cy, angle, scale)
        # Look-alikes beside the copy, at its angle: "mirror" upside down,
        # "hmirror" left to right, "other" another drawing of its kind.
        for k, decoy in enumerate(filter(None, case.get("decoys", "").split(";"))):
            what, at = decoy.split("@")
            dx, dy = (float(v) for v in at.split(","))
            look = {"mirror": pattern[::-1], "hmirror": pattern[:, ::-1],
                    "other": drawing(case["drawing"], pw, ph, seed + 1 + k, colour)}[what]
            frame = laid(frame, look.copy(), case, seed + 1 + k, dx, dy, angle, scale)
    elif kind == "absent":
        # The pattern comes from another photograph or is a drawing never pasted.
        other = case["drawing"]
        frame = src[:fh, :fw].copy()
        if other.startswith("mirror:"):
            # The pattern's mirror image is in the frame; the pattern is not.
            pattern = drawing(other[7:], pw, ph, seed, colour)
            frame = laid(frame, pattern[::-1].copy(), case, seed, cx, cy, angle, scale)
        elif other.startswith("other:"):
            # Another drawing of the same kind is in the frame.
            pattern = drawing(other[6:], pw, ph, seed, colour)
            frame = laid(frame, drawing(other[6:], pw, ph, seed + 1, colour), case, seed, cx, cy, angle, scale)
        elif other.startswith("photo:"):
            name, at = other[6:].split("@")
            ox, oy = (float(v) for v in at.split(","))
            pattern = _cut(photo(name, colour), ox, oy, pw, ph)
        else:
            pattern = drawing(other, pw, ph, seed, colour)
    else:
        raise ValueError("unknown kind " + kind)
    look = case.get("camera", "-")
    if look.startswith("clutter:"):
        r = max(pw, ph) * max(scale, 1) * 0.75
        frame = clutter(frame, int(look[8:]), seed, (cx - r, cy - r, cx + r, cy + r))
    else:
        frame = camera(frame, look, seed)
    return frame, pattern


def pattern_path(out_path):
    """Where a case's pattern picture goes, beside its frame."""
    return out_path[:-4] + ".pattern.png" if out_path.endswith(".png") else out_path + ".pattern.png"


def write(case, out_path):
    frame, pattern = build(case)
    cv2.imwrite(out_path, frame)
    cv2.imwrite(pattern_path(out_path), pattern)


def on_texture(shades, ground):
    """The shades (rows from the bottom) on a photographed surface's texture,
    a tenth of the shade at most, as a uint8 picture, top-down."""
    h, w = shades.shape
    tex = cv2.resize(photo(ground, False), (w, h), interpolation=cv2.INTER_LINEAR).astype(np.float64)
    tex = np.clip((tex - tex.mean()) / max(tex.std(), 1.0), -2.5, 2.5)
    return np.clip(shades * (1 + 0.04 * tex[::-1]) + 0.5, 0, 255).astype(np.uint8)[::-1].copy()


def photo_source(case, colour):
    """The case's cut of its photograph; a "large" case's photograph enlarged
    to cover its w x h, with the camera's noise so that neighbours differ."""
    if case["variation"] != "large":
        return photo_cut(case, colour)
    img = covering(photo(case["photo"], colour), int(case["w"]), int(case["h"]))
    return camera(img, "noise:6", sum(map(ord, case["name"])))


def shaded(shades, ground):
    """The shades (rows from the bottom) as a uint8 picture, top-down, on the
    ground's texture when one is named."""
    if ground:
        return on_texture(shades, ground)
    return np.clip(shades + 0.5, 0, 255).astype(np.uint8)[::-1].copy()
