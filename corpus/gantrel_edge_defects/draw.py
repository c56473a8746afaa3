"""gantrel's edge defects: a dark disc or ring with rectangular notches cut
into its outer edge and bumps added to it, each square to the edge, drawn
exactly (4x4 samples a pixel) in the modules' coordinates (y from the
bottom row), on a ground photograph's texture when named, then through the
camera variations."""
import math
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402

DARK, BRIGHT = 40.0, 210.0


def changes(case):
    if case["changes"] == "-":
        return []
    return [(k, float(a), float(w), float(d)) for k, a, w, d in (c.split(":") for c in case["changes"].split(","))]


def inside(x, y, r, hole, cuts):
    d = np.hypot(x, y)
    ins = (d < r) & (d >= hole)
    for kind, a, width, depth in cuts:
        t = math.radians(a)
        along = x * math.cos(t) + y * math.sin(t)
        band = (np.abs(-x * math.sin(t) + y * math.cos(t)) < width / 2) & (along > 0)
        if kind == "notch":
            ins &= ~(band & (along > r - depth))
        else:
            ins |= band & (along < r + depth)
    return ins


def picture(case):
    w, h = int(case["fw"]), int(case["fh"])
    cx, cy, r, hole = (float(case[k]) for k in ("cx", "cy", "r", "hole"))
    cuts = changes(case)
    img = np.full((h, w), BRIGHT)
    # Only the band round the edge needs samples; elsewhere a pixel is whole.
    reach = r + max([d for _, _, _, d in cuts] + [0]) + 3
    x0, x1 = max(int(cx - reach), 0), min(int(cx + reach) + 2, w)
    y0, y1 = max(int(cy - reach), 0), min(int(cy + reach) + 2, h)
    yy, xx = np.mgrid[y0:y1, x0:x1].astype(np.float64)
    acc = np.zeros(yy.shape)
    for sy in range(4):
        for sx in range(4):
            ins = inside(xx + (sx + 0.5) / 4 - 0.5 - cx, yy + (sy + 0.5) / 4 - 0.5 - cy, r, hole, cuts)
            acc += np.where(ins, DARK, BRIGHT)
    img[y0:y1, x0:x1] = acc / 16
    return ps.camera(ps.shaded(img, case["ground"]), case["camera"], int(case["seed"]))


def draw(case, out_path):
    cv2.imwrite(out_path, picture(case))
