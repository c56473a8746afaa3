"""oskvel's classifier in a ring region: the pattern frame of four shapes
(disc, square, triangle, bar) and a scene of copies of them placed round a
circle, light on a dark ground, drawn 4x and averaged, then through the
camera variations. Centres in the cases are top-down."""
import math
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402

PATTERN = [("disc", 40, 40), ("square", 120, 40), ("triangle", 40, 120), ("bar", 120, 120)]


def outline(kind, cx, cy, turn, k):
    """The shape's polygon (None for the disc) at k times, centred on (cx, cy), turned."""
    if kind == "disc":
        return None
    pts = {"square": [(-12, -12), (12, -12), (12, 12), (-12, 12)],
           "triangle": [(0, -14), (13, 12), (-13, 12)],
           "bar": [(-15, -5), (15, -5), (15, 5), (-15, 5)]}[kind]
    t = math.radians(-turn)  # positive turns anticlockwise as shown
    return np.array([[(cx + x * math.cos(t) - y * math.sin(t)) * k, (cy + x * math.sin(t) + y * math.cos(t)) * k]
                     for x, y in pts], np.int32)


def scene(w, h, shapes):
    k = 4
    big = np.full((h * k, w * k), 30, np.uint8)
    for kind, cx, cy, turn in shapes:
        poly = outline(kind, cx, cy, turn, k)
        if poly is None:
            cv2.circle(big, (int(cx * k), int(cy * k)), 13 * k, 220, -1)
        else:
            cv2.fillPoly(big, [poly], 220)
    return cv2.resize(big, (w, h), interpolation=cv2.INTER_AREA)


def draw(case, out_path):
    shapes = []
    for part in case["shapes"].split(";"):
        kind, x, y, turn = part.split(",")
        shapes.append((kind, float(x), float(y), float(turn)))
    img = scene(int(case["fw"]), int(case["fh"]), shapes)
    cv2.imwrite(out_path, ps.camera(img, case["camera"], int(case["seed"])))
    cv2.imwrite(ps.pattern_path(out_path), scene(160, 160, [(k, x, y, 0.0) for k, x, y in PATTERN]))
