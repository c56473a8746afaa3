"""gantrel's edges along a line: bars across the line at a turn, drawn exactly
(4x4 samples a pixel) in the modules' coordinates (y from the bottom row),
then through the camera variations."""
import math
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402


def edges(case):
    """The steps' places along the line, from its start, and the level after each."""
    return [(float(e), int(v)) for e, v in (s.split(":") for s in case["steps"].split(","))]


def plane_picture(case):
    """The bars drawn on a plane (its line in the "plane" cell) that the
    "warp" map carries into the frame, on the "ground" photograph's texture."""
    w, h = int(case["fw"]), int(case["fh"])
    cx, cy, angle, length = (float(v) for v in case["plane"].split(","))
    turn = math.radians(angle)
    back = np.linalg.inv(np.array([float(v) for v in case["warp"].split(",")]).reshape(3, 3))
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    img = np.zeros((h, w))
    for sy in range(4):
        for sx in range(4):
            fx, fy = xx + (sx + 0.5) / 4 - 0.5, yy + (sy + 0.5) / 4 - 0.5
            z = back[2, 0] * fx + back[2, 1] * fy + back[2, 2]
            px = (back[0, 0] * fx + back[0, 1] * fy + back[0, 2]) / z
            py = (back[1, 0] * fx + back[1, 1] * fy + back[1, 2]) / z
            u = (px - cx) * math.cos(turn) + (py - cy) * math.sin(turn) + length / 2
            v = np.full((h, w), float(case["first"]))
            for e, level in edges(case):
                v = np.where(u >= e, level, v)
            img += v
    img /= 16
    if case["ground"]:
        tex = cv2.resize(ps.photo(case["ground"], False), (w, h), interpolation=cv2.INTER_LINEAR).astype(np.float64)
        tex = np.clip((tex - tex.mean()) / max(tex.std(), 1.0), -2.5, 2.5)
        img *= 1 + 0.04 * tex
    img = np.clip(img + 0.5, 0, 255).astype(np.uint8)[::-1].copy()
    return ps.camera(img, case["camera"], int(case["seed"]))


def picture(case):
    if case.get("plane"):
        return plane_picture(case)
    w, h = int(case["fw"]), int(case["fh"])
    cx, cy, turn = float(case["cx"]), float(case["cy"]), math.radians(float(case["angle"]))
    half = float(case["length"]) / 2
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    img = np.zeros((h, w))
    for sy in range(4):
        for sx in range(4):
            u = (xx + (sx + 0.5) / 4 - 0.5 - cx) * math.cos(turn) + (yy + (sy + 0.5) / 4 - 0.5 - cy) * math.sin(turn)
            u += half  # distance along the line from its start
            v = np.full((h, w), float(case["first"]))
            for e, level in edges(case):
                v = np.where(u >= e, level, v)
            img += v
    img = np.clip(img / 16 + 0.5, 0, 255).astype(np.uint8)[::-1].copy()
    return ps.camera(img, case["camera"], int(case["seed"]))


def draw(case, out_path):
    cv2.imwrite(out_path, picture(case))
