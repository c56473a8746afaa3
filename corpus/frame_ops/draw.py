"""Frame and filter operations against exact oracles: the input picture (a
photograph cut to an odd size) and, beside it as <name>.truth.png, the
output the operation's definition gives, computed with numpy."""
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402


def windows(img, r, reverse_rows):
    """Each pixel's clipped square window: (shifted picture, inside mask) per
    offset, rows in the order of memory rows (the bottom row first) when
    `reverse_rows`, columns left to right."""
    h, w = img.shape[:2]
    rows = range(r, -r - 1, -1) if reverse_rows else range(-r, r + 1)
    for dy in rows:
        for dx in range(-r, r + 1):
            shifted = np.zeros_like(img)
            inside = np.zeros((h, w), bool)
            ys, yd = slice(max(0, dy), h + min(0, dy)), slice(max(0, -dy), h + min(0, -dy))
            xs, xd = slice(max(0, dx), w + min(0, dx)), slice(max(0, -dx), w + min(0, -dx))
            shifted[yd, xd] = img[ys, xs]
            inside[yd, xd] = True
            yield shifted, inside


def median(img, r):
    """Per channel, the (n div 2)-th smallest of the n window values."""
    if img.ndim == 3:
        return np.dstack([median(img[:, :, c], r) for c in range(img.shape[2])])
    stack, count = [], np.zeros(img.shape, int)
    for shifted, inside in windows(img, r, False):
        stack.append(np.where(inside, shifted.astype(int), 1000))
        count += inside
    ranked = np.sort(np.stack(stack), axis=0)
    half = count // 2
    return np.where(half >= 1, np.take_along_axis(ranked, np.maximum(half - 1, 0)[None], 0)[0], 255).astype(np.uint8)


def extreme(img, r, largest):
    """Grey: the window's minimum or maximum. Colour: the window pixel of the
    smallest (largest) B + G + R, the first in memory order on a tie."""
    if img.ndim == 2:
        fill = 0 if largest else 255
        vals = [np.where(inside, s, fill) for s, inside in windows(img, r, False)]
        return (np.max if largest else np.min)(np.stack(vals), axis=0).astype(np.uint8)
    best = np.full(img.shape, 0 if largest else 255, np.uint8)
    best_sum = np.full(img.shape[:2], 0 if largest else 765)
    for shifted, inside in windows(img, r, True):
        s = shifted.astype(int).sum(axis=2)
        better = inside & ((s > best_sum) if largest else (s < best_sum))
        best_sum = np.where(better, s, best_sum)
        best = np.where(better[:, :, None], shifted, best)
    return best


def darkest_brightest(img, r):
    """Colour: the window's darkest and brightest pixels by B + G + R, each
    the first in memory order on a tie, with their sums."""
    lo = np.full(img.shape, 255, np.uint8)
    hi = np.zeros(img.shape, np.uint8)
    lo_sum, hi_sum = np.full(img.shape[:2], 765), np.zeros(img.shape[:2], int)
    for shifted, inside in windows(img, r, True):
        s = shifted.astype(int).sum(axis=2)
        darker, brighter = inside & (s < lo_sum), inside & (s > hi_sum)
        lo_sum, hi_sum = np.where(darker, s, lo_sum), np.where(brighter, s, hi_sum)
        lo, hi = np.where(darker[:, :, None], shifted, lo), np.where(brighter[:, :, None], shifted, hi)
    return lo, hi, lo_sum, hi_sum


def extremes(img, r):
    """Each pixel replaced by the nearer of its window's darkest and brightest
    (a tie takes the brightest)."""
    if img.ndim == 2:
        lo, hi = extreme(img, r, False).astype(int), extreme(img, r, True).astype(int)
        v = img.astype(int)
        return np.where(v - lo > hi - v, lo, hi).astype(np.uint8)
    lo, hi, lo_sum, hi_sum = darkest_brightest(img, r)
    s = img.astype(int).sum(axis=2)
    return np.where((s - lo_sum > hi_sum - s)[:, :, None], lo, hi).astype(np.uint8)


def blend(img, chosen, weight):
    """input x (1 - I) + chosen x I in single precision, truncated."""
    w = np.float32(weight)
    return (img.astype(np.float32) * (np.float32(1) - w) + chosen.astype(np.float32) * w).astype(np.uint8)


def two_valued(img, level):
    """Grey: 0 below the level, else 255. Colour: all three 0 when B + G + R
    is below 3 x level, else 255."""
    if img.ndim == 2:
        return np.where(img < level, 0, 255).astype(np.uint8)
    dark = img.astype(int).sum(axis=2) < 3 * level
    return np.repeat(np.where(dark, 0, 255)[:, :, None], 3, axis=2).astype(np.uint8)


def rate_level(img, rate):
    """The first bin at which the running count reaches total x rate."""
    hist = np.bincount(img.ravel(), minlength=256)
    target = np.float32(img.size) * np.float32(rate)
    if target <= 0:
        return -1
    running = np.cumsum(hist)
    return int(min(255, np.argmax(running >= target))) if (running >= target).any() else 255


def variance_level(img):
    """The between-class variance rule, in single precision, ties to the lower bin."""
    hist = np.bincount(img.ravel(), minlength=256)
    p = hist.astype(np.float32) / np.float32(img.size)
    mu_t = np.float32(0)
    for i in range(256):
        mu_t = np.float32(mu_t + np.float32(i) * p[i])
    omega, mu, best, level = p[0], np.float32(0), np.float32(0), 0
    for i in range(1, 256):
        omega = np.float32(omega + p[i])
        mu = np.float32(mu + np.float32(i) * p[i])
        if omega != 0 and omega != 1:
            sigma = np.float32((omega * mu_t - mu) ** 2 / ((1 - omega) * omega))
            if sigma > best:
                best, level = sigma, i
    return level


def oracle(case, img):
    op, value = case["op"], float(case["value"] or 0)
    if op == "rotate_90_right":
        return np.rot90(img, -1)
    if op == "rotate_90_left":
        return np.rot90(img, 1)
    if op == "rotate_180":
        return np.rot90(img, 2)
    if op == "flip_horizontal":
        return img[:, ::-1]
    if op == "flip_vertical":
        return img[::-1]
    if op == "inverse":
        return 255 - img
    if op == "add_const":
        return np.clip(img.astype(int) + int(value * 255), 0, 255).astype(np.uint8)
    if op == "mult_const":
        return np.minimum((img.astype(int) * int(value * 256)) >> 8, 255).astype(np.uint8)
    if op == "median":
        return median(img, int(value))
    weight = float(case.get("intensity") or 1)
    if op in ("minimum", "maximum"):
        return blend(img, extreme(img, int(value), op == "maximum"), weight)
    if op == "extreme":
        return blend(img, extremes(img, int(value)), weight)
    if op == "simple_threshold":  # each channel on its own
        return np.where(img < int(value * 255), 0, 255).astype(np.uint8)
    if op == "simple_threshold_region":
        return two_valued(img, int(value * 255))
    if op == "get_threshold":
        # The level's own bin is dark where the whole bin fits the share.
        level = rate_level(img, value)
        hist = np.bincount(img.ravel(), minlength=256)
        fits = 0 <= level <= 255 and hist[: level + 1].sum() <= np.float32(img.size) * np.float32(value)
        return two_valued(img, level + 1 if fits else level)
    if op == "bimodal_threshold":
        # The level is the last bin of the dark class: its pixels are dark.
        return two_valued(img, variance_level(img) + 1)
    raise ValueError("no oracle for " + op)

def draw(case, out_path):
    img = ps.photo_source(case, case["depth"] == "32")
    cv2.imwrite(out_path, img)
    cv2.imwrite(out_path[:-4] + ".truth.png", np.ascontiguousarray(oracle(case, img)))
