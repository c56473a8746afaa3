"""uvarek's transforms: a cosine grating across a region, its cycles along
the region's width and turned with it, drawn in the modules' coordinates (y
from the bottom row) on a mid-grey ground, then through the camera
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
    cx, cy, width, _, angle = (float(v) for v in case["region"].split(","))
    t = math.radians(angle)
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    u = (xx - cx) * math.cos(t) + (yy - cy) * math.sin(t) + width / 2  # from the region's left side
    wave = np.cos(2 * math.pi * float(case["cycles"]) * u / width + math.radians(float(case["phase"])))
    img = np.clip(128 + 80 * wave + 0.5, 0, 255).astype(np.uint8)[::-1].copy()
    return ps.camera(img, case["camera"], int(case["seed"]))


def draw(case, out_path):
    cv2.imwrite(out_path, picture(case))
