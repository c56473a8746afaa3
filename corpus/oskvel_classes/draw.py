"""oskvel's classifier: a pattern frame of four shapes (disc, square,
triangle, bar), and a scene of copies of them moved, turned and under the
camera variations; light shapes on a dark ground, drawn 4x and averaged."""
import os
import sys

import cv2

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402
from shape_scene import PATTERN, scene  # noqa: E402


def placed(case):
    """The scene's shapes: (kind, x, y, turn) with top-down centres."""
    out = []
    for part in case["shapes"].split(";"):
        kind, x, y, turn = part.split(",")
        out.append((kind, float(x), float(y), float(turn)))
    return out


def draw(case, out_path):
    img = scene(int(case["fw"]), int(case["fh"]), placed(case))
    cv2.imwrite(out_path, ps.camera(img, case["camera"], int(case["seed"])))
    cv2.imwrite(ps.pattern_path(out_path), scene(160, 160, [(k, x, y, 0.0) for k, x, y in PATTERN]))
