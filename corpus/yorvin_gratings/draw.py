"""yorvin's FFT: a cosine grating of u cycles along x and v along y (y from
the bottom row, as the modules count) across a frame of its size (width x
depth where two are given), mid-grey, through the camera
variations."""
import math
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402


def draw(case, out_path):
    width, _, depth = case["size"].partition("x")
    n, d = int(width), int(depth or width)
    yy, xx = np.mgrid[0:d, 0:n].astype(np.float64)
    # v cycles over the depth; the same sums as n x n where d is n.
    wave = np.cos(2 * math.pi * (float(case["u"]) * xx + float(case["v"]) * yy * n / d) / n +
                  math.radians(float(case["phase"])))
    img = np.clip(128 + 80 * wave + 0.5, 0, 255).astype(np.uint8)[::-1].copy()
    cv2.imwrite(out_path, ps.camera(img, case["camera"], int(case["seed"])))
