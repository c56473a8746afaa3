"""mirvok's motion detection: a 320 x 240 cut of a grey photograph as the
still background, and the frame: the same cut with a block come in (x, y
from the top, side, grey level), through the camera variations."""
import os
import sys

import cv2

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402


LARGE = (1920, 1080)  # the "large" variation's frame: the photograph enlarged to cover it


def draw(case, out_path):
    if case["variation"] == "large":
        ground = ps.covering(ps.photo(case["photo"], False), *LARGE)
    else:
        ground = ps.photo(case["photo"], False)[:240, :320].copy()
    cv2.imwrite(out_path[:-4] + ".background.png", ground)
    frame = ground.copy()
    if case["object"]:
        x, y, side, level = (int(v) for v in case["object"].split(","))
        frame[y:y + side, x:x + side] = level
    cv2.imwrite(out_path, ps.camera(frame, case["camera"], int(case["seed"])))
