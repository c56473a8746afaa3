"""gantrel's radial edges: a disc drawn exactly (4x4 samples a pixel) in the
modules' coordinates (y from the bottom row), then through the camera
variations."""
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402


def picture(case):
    w, h = int(case["fw"]), int(case["fh"])
    cx, cy, r = float(case["cx"]), float(case["cy"]), float(case["r"])
    cover = ps.coverage(w, h, lambda x, y: np.hypot(x - cx, y - cy) <= r)
    fg, bg = float(case["fg"]), float(case["bg"])
    img = np.clip(bg * (1 - cover) + fg * cover + 0.5, 0, 255).astype(np.uint8)[::-1].copy()
    return ps.camera(img, case["camera"], int(case["seed"]))


def draw(case, out_path):
    cv2.imwrite(out_path, picture(case))
