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
