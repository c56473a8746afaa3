"""forvik's calipers: a band (a bar, or a slot cut through a plate) drawn
exactly (4x4 samples a pixel) at a turn in the modules' coordinates (y from
the bottom row), then through the camera variations. The band has the shade
fg, the rest of the frame bg."""
import math
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402


def picture(case):
    w, h = int(case["fw"]), int(case["fh"])
    cx, cy, width = float(case["cx"]), float(case["cy"]), float(case["width"])
    t = math.radians(float(case["angle"]))
    if case.get("warp"):
        # The band lies on a plane that the "warp" map carries into the frame:
        # each sample of the frame is looked up on the plane.
        back = np.linalg.inv(np.array([float(v) for v in case["warp"].split(",")]).reshape(3, 3))

        def inside(x, y):
            z = back[2, 0] * x + back[2, 1] * y + back[2, 2]
            px = (back[0, 0] * x + back[0, 1] * y + back[0, 2]) / z
            py = (back[1, 0] * x + back[1, 1] * y + back[1, 2]) / z
            return np.abs((px - cx) * math.cos(t) + (py - cy) * math.sin(t)) <= width / 2
    else:
        # Distance across the band's long axis, which leans t from upright.
        def inside(x, y):
            return np.abs((x - cx) * math.cos(t) + (y - cy) * math.sin(t)) <= width / 2
    cover = ps.coverage(w, h, inside)
    fg, bg = float(case["fg"]), float(case["bg"])
    if case.get("ground"):
        return ps.camera(ps.on_texture(bg * (1 - cover) + fg * cover, case["ground"]), case["camera"], int(case["seed"]))
    img = np.clip(bg * (1 - cover) + fg * cover + 0.5, 0, 255).astype(np.uint8)[::-1].copy()
    return ps.camera(img, case["camera"], int(case["seed"]))


def draw(case, out_path):
    cv2.imwrite(out_path, picture(case))
