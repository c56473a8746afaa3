"""gantrel's radial edges: a disc or concentric bands drawn exactly (4x4 samples a pixel) in the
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
    cx, cy = float(case["cx"]), float(case["cy"])
    bands = [tuple(float(v) for v in b.split(":")) for b in (case.get("bands") or "0:" + case["r"]).split(",")]

    def inside(x, y):
        d = np.hypot(x - cx, y - cy)
        return np.any([(d >= lo) & (d <= hi) for lo, hi in bands], axis=0)

    if not case.get("ground"):
        return ps.covered_picture(case, w, h, inside)
    cover = ps.coverage(w, h, inside)
    shades = float(case["bg"]) * (1 - cover) + float(case["fg"]) * cover
    return ps.camera(ps.on_texture(shades, case["ground"]), case["camera"], int(case["seed"]))

def draw(case, out_path):
    cv2.imwrite(out_path, picture(case))
