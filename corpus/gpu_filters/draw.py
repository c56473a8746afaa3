"""mirvok's GPU filters against CPU oracles of their definitions (the
module's README and shader comments): the input picture and, beside it,
<name>.truth.png, the output computed in double precision on texels of
byte / 255 (a grey frame samples grey in every channel; samples past the
frame take the edge pixel), written as bytes rounded to nearest, and
<name>.care.png where some pixels' answer turns on a comparison within the
GPU's precision (0 there: not judged). Memory rows run bottom-up; the
oracles work on memory rows, and north is the next memory row."""
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402

EPS = 1e-4  # a margin well above single precision on values of 0..1 (hues: degrees)


def texels(m):
    """R, G, B planes of 0..1 (memory rows)."""
    if m.ndim == 2:
        g = m.astype(np.float64) / 255
        return np.dstack([g, g, g])
    return m[:, :, ::-1].astype(np.float64) / 255


def at(t, dx, dy):
    """The texel at (x + dx, y + dy), the edge pixel past the frame."""
    h, w = t.shape[:2]
    ys = np.clip(np.arange(h) + dy, 0, h - 1)
    xs = np.clip(np.arange(w) + dx, 0, w - 1)
    return t[ys][:, xs]


def hsl(r, g, b):
    mx, mn = np.maximum(r, np.maximum(g, b)), np.minimum(r, np.minimum(g, b))
    chroma, light = mx - mn, (mx + mn) * 0.5
    grey = ~((light > 0) & (chroma > 0))
    c = np.where(grey, 1, chroma)
    sat = np.where(light <= 0.5, chroma / np.where(grey, 1, mx + mn), chroma / np.where(grey, 1, 2 - mx - mn))
    hue = np.where(r == mx, np.where(g == mn, 5 + (mx - b) / c, 1 - (mx - g) / c),
                   np.where(g == mx, np.where(b == mn, 1 + (mx - r) / c, 3 - (mx - b) / c),
                            np.where(r == mn, 3 + (mx - g) / c, 5 - (mx - r) / c)))
    return np.where(grey, 0, 60 * hue), np.where(grey, 0, sat), light


def hsl_filter(t, a):
    ref = a.get("color")
    ref_hue = float(hsl(*(np.array([v]) for v in ref))[0][0]) if ref else 0.0
    tol = a.get("color tolerance", [5])[0]
    lo_l, hi_l = a.get("minimal lightness", [0])[0], a.get("maximal lightness", [1])[0]
    lo_s, hi_s = a.get("minimal saturation", [0])[0], a.get("maximal saturation", [1])[0]
    fore, back = a.get("foreground color", [-1, 0, 0]), a.get("background color", [-1, 1, 1])
    hue, sat, light = hsl(t[:, :, 0], t[:, :, 1], t[:, :, 2])
    d = np.abs(hue - ref_hue)
    d = np.minimum(d, 360 - d)

    def keep(e):  # e > 0: every bound a little wider
        return ((d <= tol + e * 10) & (light >= lo_l - e) & (light <= hi_l + e) & (sat >= lo_s - e) &
                (sat <= hi_s + e))

    kept, care = keep(0), keep(EPS) == keep(-EPS)
    out = np.where(kept[:, :, None], t if fore[0] < 0 else np.array(fore[:3]),
                   np.dstack([light] * 3) if back[0] < 0 else np.array(back[:3]))
    return out, care


def grayscale_filter(t, a):
    levels = int(a.get("threshold mode og number of gray levels", [1])[0])
    threshold = a.get("threshold", [0.5])[0]
    area = int(a.get("side of the picture area for local brightness", [15])[0])
    sensitivity = a.get("sensitivity", [0.05])[0]
    negative = a.get("negative", [0])[0] != 0
    weights = [0.299 * (1 + a.get("sensitivity for red color", [0])[0]),
               0.587 * (1 + a.get("sensitivity for green color", [0])[0]),
               0.114 * (1 + a.get("sensitivity for blue color", [0])[0])]
    grey = np.clip(t[:, :, 0] * weights[0] + t[:, :, 1] * weights[1] + t[:, :, 2] * weights[2], 0, 1)
    if levels == 0:
        v, margin = grey >= threshold, np.abs(grey - threshold)
    elif levels == 1:
        spacing = max(area // 4, 1)
        total = sum(at(grey[:, :, None], i * spacing, j * spacing)[:, :, 0] for j in range(-2, 3)
                    for i in range(-2, 3))
        local = total / 25 - sensitivity
        v, margin = grey >= local, np.abs(grey - local)
    else:
        steps = grey * levels
        v = np.minimum(np.floor(steps), levels - 1) / (levels - 1)
        margin = np.where(steps < levels - 1, np.abs(steps - np.round(steps)), 1)
    v = v.astype(np.float64)
    if negative:
        v = 1 - v
    return np.dstack([v] * 3), margin > EPS


def neighbours(t):
    return at(t, 0, 0), at(t, 1, 0), at(t, -1, 0), at(t, 0, 1), at(t, 0, -1)


def shock_sharpen(t, intensity):
    c, e, w, n, s = neighbours(t)
    lap = e + w + n + s - 4 * c
    grad = np.sqrt(((e - w) * 0.5) ** 2 + ((n - s) * 0.5) ** 2)
    side = np.where(lap > 1e-4, 1.0, np.where(lap < -1e-4, -1.0, 0.0))
    lo = np.minimum(c, np.minimum(np.minimum(e, w), np.minimum(n, s)))
    hi = np.maximum(c, np.maximum(np.maximum(e, w), np.maximum(n, s)))
    return np.clip(c - intensity * side * grad, lo, hi)


def shock_morphologic(t, intensity):
    c, e, w, n, s = neighbours(t)
    lap = e + w + n + s - 4 * c
    lo = np.minimum(c, np.minimum(np.minimum(e, w), np.minimum(n, s)))
    hi = np.maximum(c, np.maximum(np.maximum(e, w), np.maximum(n, s)))
    target = np.where(lap < -1e-4, hi, np.where(lap > 1e-4, lo, c))
    return c + (target - c) * intensity


def denoise(t):
    """u + (uxx uy^2 - 2 ux uy uxy + uyy ux^2 + e (uxx + uyy)) / (ux^2 + uy^2 + e) / 6
    in pixel units, e = 1e-4."""
    c, e, w, n, s = neighbours(t)
    ne, nw, se, sw = at(t, 1, 1), at(t, -1, 1), at(t, 1, -1), at(t, -1, -1)
    ux, uy = (e - w) / 2, (n - s) / 2
    uxx, uyy = e - 2 * c + w, n - 2 * c + s
    uxy = (ne - nw - se + sw) / 4
    eps = 1e-4
    num = uxx * uy * uy - 2 * ux * uy * uxy + uyy * ux * ux + eps * (uxx + uyy)
    return c + num / (ux * ux + uy * uy + eps) / 6


def region(shape, a, care):
    """Pixels in the turned rectangle by the host's rule (pixel x at x, memory
    rows, angle anticlockwise; -w/2 <= u < w/2 and -h/2 <= v < h/2), and the
    care mask less those within a quarter pixel of its outline, where the
    host's and numpy's roundings may part."""
    cx, cy, w, h, angle = a["activity region"]
    yy, xx = np.mgrid[0:shape[0], 0:shape[1]].astype(float)
    c, s = np.cos(np.radians(angle)), np.sin(np.radians(angle))
    u = (xx - cx) * c + (yy - cy) * s
    v = -(xx - cx) * s + (yy - cy) * c
    inside = (u >= -w / 2) & (u < w / 2) & (v >= -h / 2) & (v < h / 2)
    lx, ly = np.abs(u), np.abs(v)
    near = ((np.abs(lx - w / 2) < 0.25) & (ly < h / 2 + 0.25)) | ((np.abs(ly - h / 2) < 0.25) & (lx < w / 2 + 0.25))
    return inside, care & ~near


def oracle(case, m):
    op, a = case["op"], ps.case_inputs(case)
    t = texels(m)
    care = np.ones(m.shape[:2], bool)
    if op == "gpu_HSL_filter":
        out, care = hsl_filter(t, a)
    elif op == "gpu_grayscale_filter":
        out, care = grayscale_filter(t, a)
    else:
        out = t
        for _ in range(int(a["number of iterations"][0])):
            if op == "gpu_shock_sharpness_filter":
                out = shock_sharpen(out, a["intensity"][0])
            elif op == "gpu_shock_morphologic_filter":
                out = shock_morphologic(out, a["intensity"][0])
            else:
                out = denoise(out)
    if "activity region" in a:
        inside, care = region(m.shape[:2], a, care)
        copy = a.get("copy region neighborhood into the image", [1])[0] != 0
        out = np.where(inside[:, :, None], out, t if copy else 0)
    out = np.clip(np.floor(np.clip(out, 0, 1) * 255 + 0.5), 0, 255).astype(np.uint8)
    return out[:, :, ::-1], care

def draw(case, out_path):
    img = ps.photo_source(case, case["depth"] != "8")
    cv2.imwrite(out_path, img)
    truth, care = oracle(case, img[::-1])
    cv2.imwrite(out_path[:-4] + ".truth.png", np.ascontiguousarray(truth[::-1]))
    if not care.all():
        cv2.imwrite(out_path[:-4] + ".care.png", np.ascontiguousarray(np.where(care, 255, 0).astype(np.uint8)[::-1]))
