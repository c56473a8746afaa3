"""oskvel's classifier in a ring region: the pattern frame of four shapes
(disc, square, triangle, bar) and a scene of copies of them placed round a
circle, light on a dark ground, drawn 4x and averaged, then through the
camera variations. Centres in the cases are top-down."""
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402
from shape_scene import PATTERN, scene  # noqa: E402


def draw(case, out_path):
    shapes = []
    for part in case["shapes"].split(";"):
        kind, x, y, turn = part.split(",")
        shapes.append((kind, float(x), float(y), float(turn)))
    img = scene(int(case["fw"]), int(case["fh"]), shapes)
    if case.get("ground"):
        # A photographed surface's texture, a tenth of the shade at most.
        tex = cv2.resize(ps.photo(case["ground"], False), img.shape[::-1], interpolation=cv2.INTER_LINEAR)
        tex = np.clip((tex - tex.mean()) / max(float(tex.std()), 1.0), -2.5, 2.5)
        img = np.clip(img * (1 + 0.04 * tex) + 0.5, 0, 255).astype(np.uint8)
    cv2.imwrite(out_path, ps.camera(img, case["camera"], int(case["seed"])))
    cv2.imwrite(ps.pattern_path(out_path), scene(160, 160, [(k, x, y, 0.0) for k, x, y in PATTERN]))
