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


def zoomed(img, zoom):
    """Scaled up with cubic interpolation: soft edges, ramps of several pixels."""
    if zoom <= 1:
        return img
    return cv2.resize(img, (img.shape[1] * zoom, img.shape[0] * zoom), interpolation=cv2.INTER_CUBIC)


def draw(case, out_path):
    zoom = int(case.get("zoom") or 1)
    img = zoomed(scene(int(case["fw"]), int(case["fh"]), placed(case)), zoom)
    cv2.imwrite(out_path, ps.camera(img, case["camera"], int(case["seed"])))
    cv2.imwrite(ps.pattern_path(out_path), zoomed(scene(160, 160, [(k, x, y, 0.0) for k, x, y in PATTERN]), zoom))
