"""tarnis's Haar gradients: a straight edge between two shades drawn exactly
(4x4 samples a pixel) in the modules' coordinates (y from the bottom row),
or a flat frame of one shade, then through the camera variations."""
import math
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402


def picture(case):
    w, h = int(case["fw"]), int(case["fh"])
    dark, light = float(case["dark"]), float(case["light"])
    if case["kind"] == "flat":
        img = np.full((h, w), int(light), np.uint8)
    else:
        # The edge through (cx, cy); its normal at `angle` points to the light side.
        cx, cy, t = float(case["cx"]), float(case["cy"]), math.radians(float(case["angle"]))
        cover = ps.coverage(w, h, lambda x, y: (x - cx) * math.cos(t) + (y - cy) * math.sin(t) >= 0)
        img = np.clip(dark * (1 - cover) + light * cover + 0.5, 0, 255).astype(np.uint8)[::-1].copy()
    return ps.camera(img, case["camera"], int(case["seed"]))


def draw(case, out_path):
    cv2.imwrite(out_path, picture(case))
