"""oskvel's classifier in a ring region: the pattern frame of four shapes
(disc, square, triangle, bar) and a scene of copies of them placed round a
circle, light on a dark ground, drawn 4x and averaged, then through the
camera variations. Centres in the cases are top-down."""
import os
import sys

import cv2

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402
from shape_scene import PATTERN, scene  # noqa: E402


def draw(case, out_path):
    shapes = []
    for part in case["shapes"].split(";"):
        kind, x, y, turn = part.split(",")
        shapes.append((kind, float(x), float(y), float(turn)))
    img = scene(int(case["fw"]), int(case["fh"]), shapes)
    cv2.imwrite(out_path, ps.camera(img, case["camera"], int(case["seed"])))
    cv2.imwrite(ps.pattern_path(out_path), scene(160, 160, [(k, x, y, 0.0) for k, x, y in PATTERN]))
