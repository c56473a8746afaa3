"""gantrel's unimodal and local thresholds: a printed label (lines of words
on paper, grey or tinted) through the camera variations, or a photograph,
and beside it the output of each rule's definition over the whole frame or
a region of it, computed with numpy in the single precision the definitions
name."""
import math
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402

F = np.float32


def label(case):
    rng = np.random.default_rng(int(case["seed"]))
    colour = case["depth"] == "32"
    w, h = int(case.get("fw") or 320), int(case.get("fh") or 240)
    k = w / 320  # larger frames see the label closer
    paper = rng.uniform(185, 235, 3 if colour else 1)
    img = np.ones((h, w, 3 if colour else 1), np.float32) * paper.astype(np.float32)
    img += cv2.resize(rng.normal(0, 3, (h // 4, w // 4)).astype(np.float32), (w, h))[:, :, None]
    if case.get("texture"):
        # The paper over a photographed surface's texture, a tenth of the shade at most.
        tex = cv2.resize(ps.photo(case["texture"], False), (w, h), interpolation=cv2.INTER_LINEAR).astype(np.float32)
        tex = np.clip((tex - tex.mean()) / max(float(tex.std()), 1.0), -2.5, 2.5)
        img *= 1 + 0.04 * tex[:, :, None]
    ink = [int(case["ink"])] * 3 if not colour else rng.integers(10, 120, 3).tolist()
    canvas = np.clip(img, 0, 255).astype(np.uint8)
    if not colour:
        canvas = canvas[:, :, 0].copy()
        ink = ink[0]
    y = round(30 * k)
    for _ in range(int(case["words"])):
        text = "".join(rng.choice(list("ABCDEFGHKLMNPRSTUVWXZ0123456789"), int(rng.integers(3, 9))))
        scale = float(rng.uniform(0.5, 1.2)) * k
        x = int(rng.integers(5, w // 2))
        cv2.putText(canvas, text, (x, y), cv2.FONT_HERSHEY_SIMPLEX, scale, ink, round(int(rng.integers(1, 3)) * k),
                    cv2.LINE_AA)
        y += round(int(rng.integers(18, 30)) * k)
        if y > h - 10 * k:  # the label is full
            break
    return ps.camera(canvas, case["camera"], int(case["seed"]))


def picture(case):
    if case["ground"] == "paper":
        return label(case)
    img = ps.photo(case["ground"], case["depth"] == "32")
    return img[:240, :320].copy()


def flank_level(img):
    """The flank rule for one-peaked histograms, or None where the smoothed
    histogram is too narrow."""
    hist = np.bincount(img.ravel(), minlength=256)
    n = hist.astype(F) / F(hist.max())
    b0, b1, b2, a1, a2 = F(0.08857), F(0.17715), F(0.008857), F(0.8554), F(0.2097)

    def smooth(x):
        y = np.zeros(256, F)
        for i in range(2, 256):
            y[i] = F(F(F(F(b0 * x[i] + b1 * x[i - 1]) + b2 * x[i - 2]) + a1 * y[i - 1]) - a2 * y[i - 2])
        return y

    s = smooth(smooth(n))
    s[:252] = s[4:].copy()
    above = np.nonzero(s >= F(0.015))[0]
    left = int(above[above <= 254][0]) if (above <= 254).any() else 255
    right = int(above[above >= 1][-1]) if (above >= 1).any() else 0
    if left > 253 or right < 4:
        return None
    peak = int(np.argmax(s))
    d = np.zeros(256, F)
    for i in range(1, 255):
        d[i] = F(s[i + 1] - s[i - 1]) * F(0.5)
    a = d.copy()
    for c in range(5, 251):
        total = F(0)
        for k in range(c - 5, c + 6):
            total = F(total + d[k])
        a[c] = total / F(11)
    eps = F(0.0001)
    if abs(peak - left) > abs(right - peak):
        k, f = peak - 2, F(0)
        for j in range(peak - 1, left, -1):
            if a[j] > a[j - 1] + eps and a[j] > a[j + 1] + eps:
                k, f = j, a[j]
                break
        m = k
        for j in range(k - 1, left, -1):
            if a[j] < a[m]:
                m = j
        if m == left + 1:
            return k - 1
        level = m
        if a[m] <= F(-0.05) * f:
            for c in range(m, k):
                if a[c] < 0 and a[c + 1] > 0:
                    level = c
        return level
    k, f = peak + 1, F(0)
    for j in range(peak + 1, right):
        if a[j] < a[j - 1] - eps and a[j] < a[j + 1] - eps:
            k, f = j, a[j]
            break
    top = k
    for j in range(k + 1, right):
        if a[j] >= a[top]:
            top = j
    if top == right - 1:
        return k + 1
    level = top
    if a[top] >= F(-0.05) * f:
        for c in range(k, top):
            if a[c] * a[c + 1] < 0:
                level = c
    return level


def box_mean(img, r):
    """The integer mean of each pixel's (2r + 1) window along rows, then
    along columns, over the pixels inside the frame."""
    def along(a, axis):
        a = a.astype(np.int64)
        n = a.shape[axis]
        c = np.cumsum(a, axis=axis)
        c = np.concatenate([np.zeros_like(np.take(c, [0], axis=axis)), c], axis=axis)
        idx = np.arange(n)
        lo, hi = np.maximum(idx - r, 0), np.minimum(idx + r, n - 1) + 1
        sums = np.take(c, hi, axis=axis) - np.take(c, lo, axis=axis)
        shape = [1] * a.ndim
        shape[axis] = n
        return sums // (hi - lo).reshape(shape)
    return along(along(img, 1), 0)


def local_rule(v, m, level, s, region):
    """Dark (0) or light (255) of each pixel from its value and its local mean."""
    if v.ndim == 2:
        grey = v.astype(F)
        lm = ((m * level * 2) / 255.0).astype(F)
    else:
        grey = (v.astype(np.int64).sum(axis=2) // 3).astype(F)  # (R + G + B) / 3.0, truncated
        total = m.sum(axis=2) * level * 2
        lm = (total / 765.0).astype(F) if region else (total // 765).astype(F)
    d = np.abs(grey - lm)
    dark = ((d < s) & (grey < level)) | ((d >= s) & (lm > grey))
    return np.where(dark, 0, 255).astype(np.uint8)


def two_valued(v, level):
    """The pixel rule: grey 0 below the level, else 255; colour by B + G + R
    against 3 x level."""
    if v.ndim == 2:
        return np.where(v < level, 0, 255).astype(np.uint8)
    return np.where(v.astype(np.int64).sum(axis=2) < 3 * level, 0, 255).astype(np.uint8)


def region_of(case, h, w):
    """The region's pixels (centres inside, edges half open) and the crop
    box round it, in memory rows (the bottom line first)."""
    cx, cy, rw, rh, angle = (float(case[k]) for k in ("rx", "ry", "rw", "rh", "angle"))
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    t = math.radians(angle)
    u = (xx - cx) * math.cos(t) + (yy - cy) * math.sin(t)
    v = -(xx - cx) * math.sin(t) + (yy - cy) * math.cos(t)
    inside = (u >= -rw / 2) & (u < rw / 2) & (v >= -rh / 2) & (v < rh / 2)
    # The box: sine and cosine of the angle in single precision.
    a = F(angle * math.pi / 180)
    s, c = float(np.sin(a)), float(np.cos(a))
    hw, hh = rw / 2, rh / 2
    left = max(0, int(min(cx - hw * c - hh * s, cx - hw * c + hh * s)))
    right = min(w - 1, int(max(cx + hw * c - hh * s, cx + hw * c + hh * s)))
    top = max(0, int(min(cy - hw * s - hh * c, cy + hw * s - hh * c)))
    bottom = min(h - 1, int(max(cy - hw * s + hh * c, cy + hw * s + hh * c)))
    return inside, (left, right, top, bottom)


def oracle(case, img):
    """The output frame and, for the unimodal rule, the level (None: refused)."""
    unimodal = case["method"] == "unimodal_threshold"
    if not case.get("rx"):
        level = flank_level(img) if unimodal else int(float(case["threshold"]) * 255)
        if unimodal:
            return (two_valued(img, level if level is not None else 0), level)
        return local_frame(img, case, level, None), None
    # In memory rows, where the region's y counts from the bottom line.
    mem = img[::-1]
    h, w = mem.shape[:2]
    inside, (left, right, top, bottom) = region_of(case, h, w)
    crop = mem[top:bottom + 1, left:right + 1]
    out = crop.copy() if case["crop"] == "1" else mem.copy()
    at = (slice(top, bottom + 1), slice(left, right + 1)) if case["crop"] == "1" else (slice(None), slice(None))
    mask = inside[at]
    if unimodal:
        level = flank_level(mem[inside])
        if level is None:
            return out[::-1], None
        result = two_valued(out, level)
    else:
        level = int(float(case["threshold"]) * 255)
        full = np.zeros(mem.shape[:2], np.uint8)
        full[top:bottom + 1, left:right + 1] = local_frame(crop, case, level, True)
        result = full[at]
    if out.ndim == 3:
        result = np.repeat(result[:, :, None], 3, axis=2)
    out[mask] = result[mask]
    return out[::-1], level if unimodal else None


def local_frame(img, case, level, region):
    """The local rule over a frame (or a crop of one) with its own box mean."""
    r = int(float(case["area"]) * 0.5)
    s = F(float(case["sensitivity"]) * 255)
    out = local_rule(img, box_mean(img, r), level, s, bool(region))
    return out if img.ndim == 2 or region else np.repeat(out[:, :, None], 3, axis=2)


def draw(case, out_path):
    img = picture(case)
    cv2.imwrite(out_path, img)
    base = out_path[:-4]
    truth, level = oracle(case, img)
    if case["method"] == "unimodal_threshold":
        with open(base + ".truth.txt", "w") as f:
            f.write("refuse\n" if level is None else "%d\n" % level)
    cv2.imwrite(base + ".truth.png", np.ascontiguousarray(truth))
