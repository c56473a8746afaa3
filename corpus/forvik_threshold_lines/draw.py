"""forvik's line detection by threshold: the object lies right of a border
through the knots (straight between them, extended beyond the first and the
last), drawn exactly (4x4 samples a pixel) in the modules' coordinates (y
from the bottom row), then through the camera variations."""
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402


def border_x(knots, y):
    """The border's x on each row height y: piecewise straight, the end pieces extended."""
    (xa, ya), (xm, ym), (xb, yb) = knots
    low = xm + (y - ym) * (xm - xa) / (ym - ya)
    high = xm + (y - ym) * (xb - xm) / (yb - ym)
    return np.where(y < ym, low, high)


def picture(case):
    w, h = int(case["fw"]), int(case["fh"])
    if case.get("scene"):
        return ps.nothing(case["scene"], w, h, int(case["seed"]))
    knots = [tuple(float(v) for v in k.split(",")) for k in case["border"].split(";")]
    cover = ps.coverage(w, h, lambda x, y: x >= border_x(knots, y))
    fg, bg = float(case["fg"]), float(case["bg"])
    img = bg * (1 - cover) + fg * cover
    # On a photographed surface's texture, a tenth of the shade at most.
    return ps.camera(ps.shaded(img, case.get("ground")), case["camera"], int(case["seed"]))


def draw(case, out_path):
    cv2.imwrite(out_path, picture(case))
