"""lomber's colour match: colour discs on a light grey ground, drawn 4x and
averaged, through the camera variations; the pattern frame (<name>.pattern.png)
is a 40 x 40 patch of the target colour with a little noise (with an "other"
colour: its right twelve columns of that one)."""
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402


def colour(text):
    return tuple(int(v) for v in text.split(":"))


def draw(case, out_path):
    k = 4
    w, h = int(case["fw"]), int(case["fh"])
    big = np.full((h * k, w * k, 3), 200, np.uint8)
    for d in case["discs"].split(";"):
        x, y, r, c = d.split(",")
        cv2.circle(big, (round(float(x) * k + (k - 1) / 2), round(float(y) * k + (k - 1) / 2)), round(float(r) * k),
                   colour(c), -1)
    img = cv2.resize(big, (w, h), interpolation=cv2.INTER_AREA)
    cv2.imwrite(out_path, ps.camera(img, case["camera"], int(case["seed"])))
    rng = np.random.default_rng(int(case["seed"]))
    patch = np.clip(np.array(colour(case["target"]), np.float32) + rng.normal(0, 2, (40, 40, 3)), 0, 255)
    if case.get("other"):
        # A two-coloured sample: the target over seven tenths, another hue beside it.
        patch[:, 28:] = np.clip(np.array(colour(case["other"]), np.float32) + rng.normal(0, 2, (40, 12, 3)), 0, 255)
    cv2.imwrite(ps.pattern_path(out_path), patch.astype(np.uint8))
