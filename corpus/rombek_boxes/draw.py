"""rombek's bounding boxes: dark bars on a light ground, drawn exactly (4x4
samples a pixel) in the modules' coordinates (y from the bottom row), then
through the camera variations."""
import math
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402

GROUND, INK = 200, 40


def picture(case):
    w, h = int(case["fw"]), int(case["fh"])
    bars = [tuple(float(v) for v in b.split(",")) for b in case["bars"].split(";")]
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    img = np.zeros((h, w))
    for sy in range(4):
        for sx in range(4):
            x, y = xx + (sx + 0.5) / 4 - 0.5, yy + (sy + 0.5) / 4 - 0.5
            v = np.full((h, w), float(GROUND))
            for cx, cy, length, width, turn in bars:
                t = math.radians(turn)
                u = (x - cx) * math.cos(t) + (y - cy) * math.sin(t)
                s = -(x - cx) * math.sin(t) + (y - cy) * math.cos(t)
                v = np.where((np.abs(u) <= length / 2) & (np.abs(s) <= width / 2), INK, v)
            img += v
    img = np.clip(img / 16 + 0.5, 0, 255).astype(np.uint8)[::-1].copy()
    return ps.camera(img, case["camera"], int(case["seed"]))


def draw(case, out_path):
    cv2.imwrite(out_path, picture(case))
