"""gantrel's edge profiles: the object beyond a winding border in a turned
region's axes, drawn exactly (4x4 samples a pixel) in the modules'
coordinates (y from the bottom row), then through the camera variations."""
import math
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402


def picture(case):
    w, h = int(case["fw"]), int(case["fh"])
    rx, ry, t = float(case["rx"]), float(case["ry"]), math.radians(float(case["angle"]))
    amp, period, phase = float(case["amp"]), float(case["period"]), float(case["phase"])
    slope, u0 = float(case["slope"]), float(case["u0"])

    def inside(x, y):
        u = (x - rx) * math.cos(t) + (y - ry) * math.sin(t)
        v = -(x - rx) * math.sin(t) + (y - ry) * math.cos(t)
        return u >= amp * np.sin(2 * math.pi * v / period + phase) + slope * v + u0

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
