"""forvik's lines by contour: a rectangle (a plate) drawn exactly (4x4
samples a pixel) at a turn, in the modules' coordinates (y from the bottom
row), on a plain ground or a photograph, then through the camera variations."""
import math
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402


def inside_polygon(corners):
    """Inside a convex polygon whose corners go round it either way."""
    pts = [tuple(float(v) for v in p.split(",")) for p in corners.split(";")]
    turn = 1 if sum((b[0] - a[0]) * (b[1] + a[1]) for a, b in zip(pts, pts[1:] + pts[:1])) < 0 else -1

    def inside(x, y):
        hit = np.ones_like(x, dtype=bool)
        for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
            hit &= turn * ((bx - ax) * (y - ay) - (by - ay) * (x - ax)) >= 0
        return hit
    return inside


def picture(case):
    w, h = int(case["fw"]), int(case["fh"])
    if case.get("scene") in ("noise", "checker"):
        return ps.nothing(case["scene"], w, h, int(case["seed"]))
    if case.get("scene") == "polygon":
        cover = ps.coverage(w, h, inside_polygon(case["poly"]))
        fg, bg = int(case["fg"]), int(case["bg"])
        img = np.full((h, w), float(bg)) * (1 - cover) + fg * cover
        return ps.cameras(ps.shaded(img, None), case["camera"], int(case["seed"]))
    cx, cy, rw, rh = (float(case[k]) for k in ("cx", "cy", "rw", "rh"))
    t = math.radians(float(case["angle"]))
    c, s = math.cos(t), math.sin(t)
    cover = ps.coverage(w, h, lambda x, y: (np.abs((x - cx) * c + (y - cy) * s) <= rw / 2)
                     & (np.abs(-(x - cx) * s + (y - cy) * c) <= rh / 2))
    fg, bg = int(case["fg"]), int(case["bg"])
    ground = np.full((h, w), float(bg))
    if case["ground"] != "plain":
        ground = ps.photo(case["ground"], False)[:h, :w][::-1].astype(np.float64)
    img = ground * (1 - cover) + fg * cover
    # On a photographed surface's texture, a tenth of the shade at most.
    return ps.camera(ps.shaded(img, case.get("texture")), case["camera"], int(case["seed"]))


def draw(case, out_path):
    cv2.imwrite(out_path, picture(case))
