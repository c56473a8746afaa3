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
    cover = ps.coverage(w, h, inside)
    shades = float(case["bg"]) * (1 - cover) + float(case["fg"]) * cover
    return ps.camera(ps.on_texture(shades, case["ground"]), case["camera"], int(case["seed"]))

def draw(case, out_path):
    cv2.imwrite(out_path, picture(case))
