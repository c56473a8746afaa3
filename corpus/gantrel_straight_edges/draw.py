"""gantrel's straight edges: the half plane beyond a straight border (and any
specks of dust before it) drawn exactly (4x4 samples a pixel) in the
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
    px, py, n = float(case["px"]), float(case["py"]), math.radians(float(case["normal"]))
    specks = [tuple(float(v) for v in sp.split(",")) for sp in case.get("specks", "").split(";") if sp]

    def inside(x, y):
        covered = (x - px) * math.cos(n) + (y - py) * math.sin(n) >= 0
        for sx, sy, r in specks:
            covered = covered | (np.hypot(x - sx, y - sy) <= r)
        return covered

    if not case.get("ground"):
        return ps.covered_picture(case, w, h, inside)
    cover = ps.coverage(w, h, inside)
    shades = float(case["bg"]) * (1 - cover) + float(case["fg"]) * cover
    return ps.camera(ps.on_texture(shades, case["ground"]), case["camera"], int(case["seed"]))

def draw(case, out_path):
    cv2.imwrite(out_path, picture(case))
