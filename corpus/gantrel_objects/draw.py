"""gantrel's objects by threshold: dark parts (discs, boxes, polygons,
washers) and specks on a light ground, then through the camera variations."""
import math
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402


def picture(case):
    rng = np.random.default_rng(int(case["seed"]))
    w, h, k = int(case["fw"]), int(case["fh"]), 4
    big = np.full((h * k, w * k), int(case["bg"]), np.uint8)
    for _ in range(int(case["parts"])):
        x, y = rng.uniform(0, w) * k, rng.uniform(0, h) * k
        r = rng.uniform(6, 30) * k
        g = int(rng.integers(10, 90))
        what = rng.integers(0, 4)
        if what == 0:
            cv2.circle(big, (int(x), int(y)), int(r), g, -1)
        elif what == 1:
            box = ((x, y), (2 * r, r * rng.uniform(0.4, 1)), rng.uniform(0, 180))
            cv2.fillPoly(big, [cv2.boxPoints(box).astype(np.int32)], g)
        elif what == 2:
            n = int(rng.integers(3, 7))
            a = np.sort(rng.uniform(0, 2 * math.pi, n))
            pts = np.stack([x + r * np.cos(a), y + r * np.sin(a)], 1).astype(np.int32)
            cv2.fillPoly(big, [pts], g)
        else:
            cv2.circle(big, (int(x), int(y)), int(r), g, -1)
            cv2.circle(big, (int(x), int(y)), int(r * 0.45), int(case["bg"]), -1)
    for _ in range(int(case["specks"])):  # below the size limit
        cv2.circle(big, (int(rng.uniform(0, w) * k), int(rng.uniform(0, h) * k)), int(rng.uniform(1, 4) * k), 30, -1)
    if case.get("mesh"):
        # A woven sieve over most of the frame: wires one pixel wide, every
        # `mesh` pixels, all one spot.
        p = int(case["mesh"]) * k
        x0, y0, x1, y1 = 2 * p, 2 * p, w * k - 2 * p, h * k - 2 * p
        for x in range(x0, x1, p):
            big[y0:y1, x:x + k] = 40
        for y in range(y0, y1, p):
            big[y:y + k, x0:x1] = 40
    if case.get("tilt"):
        # The parts lie on a plane the camera sees tilted.
        degrees, towards = (float(v) for v in case["tilt"].split(":"))
        m = ps.tilt_about(w * k / 2, h * k / 2, degrees, towards, w * k)
        big = cv2.warpPerspective(big, m, (w * k, h * k), flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_REPLICATE)
    img = cv2.resize(big, (w, h), interpolation=cv2.INTER_AREA)
    if case.get("ground"):
        # A photographed surface under the shades: a fifth of them at most,
        # so the ground stays above the level.
        tex = cv2.resize(ps.photo(case["ground"], False), (w, h), interpolation=cv2.INTER_LINEAR).astype(np.float32)
        tex = np.clip((tex - tex.mean()) / max(float(tex.std()), 1.0), -2.5, 2.5)
        img = np.clip(img * (1 + 0.08 * tex) + 0.5, 0, 255).astype(np.uint8)
    return ps.camera(img, case["camera"], int(case["seed"]))


def draw(case, out_path):
    cv2.imwrite(out_path, picture(case))
