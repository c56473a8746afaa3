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
    return ps.camera(textured(case, ps.coverage(w, h, inside)), case["camera"], int(case["seed"]))


def textured(case, cover):
    """fg over bg by `cover` (rows from the bottom) on the "ground"
    photograph's texture, a tenth of the shade at most, top-down."""
    h, w = cover.shape
    shades = float(case["bg"]) * (1 - cover) + float(case["fg"]) * cover
    tex = cv2.resize(ps.photo(case["ground"], False), (w, h), interpolation=cv2.INTER_LINEAR).astype(np.float64)
    tex = np.clip((tex - tex.mean()) / max(tex.std(), 1.0), -2.5, 2.5)
    return np.clip(shades * (1 + 0.04 * tex[::-1]) + 0.5, 0, 255).astype(np.uint8)[::-1].copy()


def draw(case, out_path):
    cv2.imwrite(out_path, picture(case))
