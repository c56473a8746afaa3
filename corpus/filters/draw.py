"""Filter operations against exact oracles: the input picture (a photograph
cut to an odd size) and, beside it as <name>.truth.png, the output the
operation's definition gives, computed with numpy in single precision where
the definition computes so. The frames' memory rows run bottom-up: the
oracles work on memory rows (the picture flipped) and flip back."""
import math
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402

F = np.float32


def shifted(img, dy, dx):
    """img moved so that (y, x) holds img[y + dy, x + dx], and where that lies
    inside the frame."""
    h, w = img.shape[:2]
    out = np.zeros_like(img)
    inside = np.zeros((h, w), bool)
    ys, yd = slice(max(0, dy), h + min(0, dy)), slice(max(0, -dy), h + min(0, -dy))
    xs, xd = slice(max(0, dx), w + min(0, dx)), slice(max(0, -dx), w + min(0, -dx))
    out[yd, xd] = img[ys, xs]
    inside[yd, xd] = True
    return out, inside


def planes(m):
    return m[:, :, None] if m.ndim == 2 else m


def to_bytes(s, like):
    out = np.where(s < 0, 0, np.where(s > 255, 255, np.trunc(s))).astype(np.uint8)
    return out[:, :, 0] if like.ndim == 2 else out


def convolve_kernel(m, k, normalise):
    """Kernel row r reads memory row y + halfH - r, column c reads x - halfW + c;
    taps outside are skipped and their weights do not count."""
    kh, kw = k.shape
    p = planes(m).astype(F)
    s = np.zeros(p.shape, F)
    wsum = np.zeros(p.shape[:2], F)
    for r in range(kh):
        for c in range(kw):
            v, inside = shifted(p, (kh - 1) // 2 - r, c - (kw - 1) // 2)
            wt = F(k[r, c])
            wsum = np.where(inside, wsum + wt, wsum).astype(F)
            s = np.where(inside[:, :, None], s + wt * v, s).astype(F)
    if normalise:
        s = np.where((wsum != 0)[:, :, None], s / np.where(wsum != 0, wsum, F(1))[:, :, None], s).astype(F)
    return to_bytes(s, m)


def convolve_1d(m, k, along_rows):
    """One pass: taps x - half + k along a row, memory rows y + half - k along
    a column; the sum divided by the in-frame weights, truncated, low byte."""
    half = (len(k) - 1) // 2
    p = planes(m).astype(F)
    s = np.zeros(p.shape, F)
    wsum = np.zeros(p.shape[:2], F)
    for i, wt in enumerate(k):
        v, inside = shifted(p, 0, i - half) if along_rows else shifted(p, half - i, 0)
        wsum = np.where(inside, wsum + wt, wsum).astype(F)
        s = np.where(inside[:, :, None], s + wt * v, s).astype(F)
    out = (np.trunc(s / wsum[:, :, None]).astype(np.int64) & 255).astype(np.uint8)
    return out[:, :, 0] if m.ndim == 2 else out


def normalised(k):
    total = F(0)
    for v in k:
        total = F(total + v)
    return np.array([F(v / total) for v in k], F) if total != 0 else np.array(k, F)


def threshold(t):
    """A fraction of 0..1 to the 8-bit threshold, truncated."""
    t = min(max(F(t), F(0)), F(1))
    return int(F(t) * F(255))


def dark_below(m, level):
    """Per pixel: the value (colour: B + G + R) below the level (colour: 3 x level)."""
    if m.ndim == 2:
        return m.astype(int) < level
    return m.astype(int).sum(axis=2) < 3 * level


def bright_above(m, level):
    if m.ndim == 2:
        return m.astype(int) > level
    return m.astype(int).sum(axis=2) > 3 * level


def all_window(mask):
    """Each pixel: mask holds at every pixel of its clipped 3 x 3 block."""
    out = np.ones(mask.shape, bool)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            v, inside = shifted(mask, dy, dx)
            out &= v | ~inside
    return out


def dilate(m, level):
    return np.where(all_window(bright_above(m, level)), 255, 0).astype(np.uint8)


def erode(m, level):
    return np.where(all_window(dark_below(m, level)), 0, 255).astype(np.uint8)


def repeat(m, op, k, level):
    for _ in range(k):
        m = op(m, level)
    return m


RING = [(-1, -1), (-1, 0), (-1, 1), (0, 1), (1, 1), (1, 0), (1, -1), (0, -1)]  # NW N NE E SE S SW W


def skeleton(m, level, limit):
    """Binarise into a frame with a border of 255, prune, thin by the four
    directional steps in their visiting orders, the staircase pass; north is
    the previous memory row."""
    h, w = m.shape[:2]
    b = np.full((h + 2, w + 2), 255, int)
    b[1:h + 1, 1:w + 1] = np.where(dark_below(m, level), 0, 255)
    t = np.full((h + 2, w + 2), 255, int)
    for r in range(1, h + 1):
        for x in range(1, w + 1):
            if b[r, x] >= level:
                continue
            ring = [b[r + dy, x + dx] for dy, dx in RING]
            if sum(v < level for v in ring) > 2:
                t[r, x] = 0
                continue
            crossings = sum(ring[i] < level <= ring[(i + 1) % 8] for i in range(8))
            t[r, x] = 255 if crossings < 2 else 0

    def step(order, condition):
        changed = False
        for r, x in order:
            if t[r, x] != 0:
                continue
            ring = [t[r + dy, x + dx] for dy, dx in RING]
            objects = sum(v == 0 for v in ring)
            transitions = sum(ring[i] == 0 and ring[(i + 1) % 8] != 0 for i in range(8))
            n, e, s, west = ring[1], ring[3], ring[5], ring[7]
            if objects >= 2 and transitions == 1 and condition(n, e, s, west):
                t[r, x] = 100
                changed = True
        return changed

    rows, cols = range(1, h + 1), range(1, w + 1)
    steps = [([(r, x) for x in cols for r in reversed(rows)], lambda n, e, s, wv: n == 0 and s == 255),
             ([(r, x) for r in rows for x in cols], lambda n, e, s, wv: wv == 255 and e == 0),
             ([(r, x) for x in reversed(cols) for r in rows], lambda n, e, s, wv: n == 255 and s == 0),
             ([(r, x) for r in reversed(rows) for x in reversed(cols)], lambda n, e, s, wv: e == 255 and wv == 0)]
    done = 0
    while True:
        changed = False
        for order, condition in steps:
            changed |= step(order, condition)
        t[t == 100] = 255
        done += 1
        if not changed or (limit > 0 and done >= limit):
            break
    for r in rows:
        for x in cols:
            if t[r, x] != 0:
                continue
            nw, n, ne, e, se, s, sw, wv = (t[r + dy, x + dx] for dy, dx in RING)
            if ((s == 0 and wv == 0 and sw == 255 and ne == 255) or (s == 0 and e == 0 and se == 255 and nw == 255)
                    or (n == 0 and e == 0 and sw == 255 and ne == 255)
                    or (n == 0 and wv == 0 and se == 255 and nw == 255)):
                t[r, x] = 255
    return t[1:h + 1, 1:w + 1].astype(np.uint8)


def flat_field(m, white):
    """Input x white mean / white, in single precision, truncated, at most 255;
    colour by the white pixel's sum, the same factor for all three channels."""
    h, w = m.shape[:2]
    if m.ndim == 2:
        mean = F(np.cumsum(white.astype(F).ravel(), dtype=F)[-1] / F(w * h))
        v = m.astype(F)
        q = np.trunc((v * mean).astype(F) / np.where(white > 0, white, 1).astype(F))
        return np.where((m == 0) | (white == 0), 0, np.minimum(q, 255)).astype(np.uint8)
    sums = white.astype(int).sum(axis=2)
    mean = F(F(np.cumsum(sums.astype(F).ravel(), dtype=F)[-1] / F(3)) / F(w * h))
    q = np.trunc(((F(3) * m.astype(F)) * mean).astype(F) / np.where(sums > 0, sums, 1).astype(F)[:, :, None])
    return np.where((sums == 0)[:, :, None], m, np.minimum(q, 255)).astype(np.uint8)


def plane(m):
    """A frame as floats: grey, or the integer mean of B, G and R."""
    return (m.astype(np.int64) if m.ndim == 2 else m.astype(np.int64).sum(axis=2) // 3).astype(F)


def convolve_float(p, k, along_rows):
    """Taps as convolve_1d, without division."""
    half = (len(k) - 1) // 2
    s = np.zeros(p.shape, F)
    for i, wt in enumerate(k):
        v, inside = shifted(p, 0, i - half) if along_rows else shifted(p, half - i, 0)
        s = np.where(inside, s + wt * v, s).astype(F)
    return s


def edge_detect(m, sd, level):
    """Gaussian smoothing along rows and along columns, the derivative of each
    across its own direction, non-maximum suppression; the outermost rows and
    columns 0."""
    sd = F(sd)
    r = int(min(max(float(sd) * 3.35 + 0.33, 0.0), 10.0))
    g = [F(math.exp(float(x * x) / (-2.0 * float(sd) * float(sd)))) for x in range(-r, r + 1)]
    d = np.array([F((-x / (2.0 * float(sd) * float(sd))) * float(g[x + r])) for x in range(-r, r + 1)], F)
    g = normalised(g)
    gx = convolve_float(plane(convolve_1d(m, g, True)), d, True)
    gy = convolve_float(plane(convolve_1d(m, g, False)), d, False)
    mag = np.sqrt((gx * gx + gy * gy).astype(F).astype(np.float64)).astype(F)
    h, w = m.shape[:2]
    out = np.zeros((h, w), np.uint8)
    for y in range(1, h - 1):
        for x in range(1, w - 1):
            ax, ay = abs(gx[y, x]), abs(gy[y, x])
            if ax < F(0.01) and ay < F(0.01):
                continue
            same = gx[y, x] * gy[y, x] > 0
            if ay > ax:
                t = F(ax / ay)
                a, b = mag[y + 1, x], mag[y - 1, x]
                c, e = (mag[y + 1, x + 1], mag[y - 1, x - 1]) if same else (mag[y + 1, x - 1], mag[y - 1, x + 1])
            else:
                t = F(ay / ax)
                a, b = mag[y, x + 1], mag[y, x - 1]
                c, e = (mag[y + 1, x + 1], mag[y - 1, x - 1]) if same else (mag[y - 1, x + 1], mag[y + 1, x - 1])
            p1 = F(F(F(1) - t) * a) + F(t * c)
            p2 = F(F(F(1) - t) * b) + F(t * e)
            if mag[y, x] > p1 and mag[y, x] > p2 and F(mag[y, x] * F(20)) > level:
                out[y, x] = 255
    return out


def oracle(case, m):
    op, a = case["op"], ps.case_inputs(case)
    if op == "blur":
        r, p = int(a["Kernel radius"][0]), F(a["Pass-through rating"][0])
        if int(p) == 1:
            return m
        n = 2 * r + 1
        k = np.ones((n, n), F)
        k[r, r] = F(float(F(n * n - 1) * p) / (1.0 - float(p)))
        return convolve_kernel(m, k, True)
    if op in ("gaussian", "mean"):
        r = int(a["Kernel radius"][0])
        if op == "gaussian":
            sigma = F(float(F(r - 0.33)) / 3.35)
            k = [F(math.exp(float(x * x) / (-2.0 * float(sigma) * float(sigma)))) for x in range(-r, r + 1)]
        else:
            k = [F(1)] * (2 * r + 1)
        k = normalised(k)
        return convolve_1d(convolve_1d(m, k, True), k, False)
    if op.startswith("laplacian_high_boost_"):
        corner, edge, centre = {"1": (1, -2, 4.0), "2": (0, -1, 4.0), "3": (-1, -1, 8.0)}[op[-1]]
        c = float(F(a["High-boost coefficient"][0]))
        k = np.array([[corner, edge, corner], [edge, F(centre + c), edge], [corner, edge, corner]], F)
        return convolve_kernel(m, k, False)
    if op in ("kernel_3x3", "kernel_5x5", "kernel"):
        kw = int(a["Kernel width"][0]) if op == "kernel" else int(op[-1])
        kh = int(a["Kernel height"][0]) if op == "kernel" else kw
        return convolve_kernel(m, np.array(a["Kernel source"], F).reshape(kh, kw), False)
    level = threshold(a.get("Threshold", [0.5])[0])
    k = int(a.get("Times to repeat", [1])[0])
    if op == "dilation":
        return repeat(m, dilate, k, level)
    if op == "erosion":
        return repeat(m, erode, k, level)
    if op == "opening":
        return repeat(repeat(m, erode, k, level), dilate, k, level)
    if op == "closing":
        return repeat(repeat(m, dilate, k, level), erode, k, level)
    if op == "edge":
        return edge_detect(m, a["Standard deviation"][0], level)
    if op == "skeletonization":
        return skeleton(m, level, int(a["Maximum number of iterations"][0]))
    raise ValueError("no oracle for " + op)

def draw(case, out_path):
    img = ps.photo_source(case, case["depth"] != "8")
    cv2.imwrite(out_path, img)
    if case["module"] == "wostra":
        truth = img  # this host's service answers the input in 32 bits
    elif case["op"] == "flat_field":
        white = ps.photo_cut(case, case["depth"] != "8", case["white"])
        cv2.imwrite(out_path[:-4] + ".white.png", white)
        truth = flat_field(img[::-1], white[::-1])[::-1]
    else:
        truth = oracle(case, img[::-1])[::-1]
    cv2.imwrite(out_path[:-4] + ".truth.png", np.ascontiguousarray(truth))
