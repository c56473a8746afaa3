"""gantrel's edges along a ring: wedges about the ring's centre, each step at
an angle from the sweep's start, drawn exactly (4x4 samples a pixel) in the
modules' coordinates (y from the bottom row), then through the camera
variations."""
import math
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402


def picture(case):
    w, h = int(case["fw"]), int(case["fh"])
    cx, cy, a1 = float(case["cx"]), float(case["cy"]), float(case["a1"])
    steps = [(float(e), int(v)) for e, v in (s.split(":") for s in case["steps"].split(","))]
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    img = np.zeros((h, w))
    for sy in range(4):
        for sx in range(4):
            x = xx + (sx + 0.5) / 4 - 0.5 - cx
            y = yy + (sy + 0.5) / 4 - 0.5 - cy
            turn = np.mod(np.degrees(np.arctan2(y, x)) - a1, 360)  # from the sweep's start
            v = np.full((h, w), float(case["first"]))
            for e, level in steps:
                v = np.where(turn >= e, level, v)
            img += v
    img /= 16
    # On a photographed surface's texture, a tenth of the level at most.
    return ps.camera(ps.shaded(img, case.get("ground")), case["camera"], int(case["seed"]))


def draw(case, out_path):
    cv2.imwrite(out_path, picture(case))
