"""velkon's circles: light objects on a dark ground, drawn at any angle and
size, then through the camera variations."""
import math
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402


def picture(case):
    rng = np.random.default_rng(int(case["seed"]))
    w, h = int(case["fw"]), int(case["fh"])
    k = 4  # drawn 4x and averaged down: antialiased borders
    big = np.full((h * k, w * k), 50, np.uint8)
    cx, cy = w * rng.uniform(0.4, 0.6) * k, h * rng.uniform(0.4, 0.6) * k
    size = min(w, h) * float(case["size"]) * k / 2
    turn = float(case["angle"])
    shape = case["shape"]
    if shape == "ellipse":
        cv2.ellipse(big, (int(cx), int(cy)), (int(size), int(size * rng.uniform(0.4, 0.8))), turn, 0, 360, 200, -1)
    elif shape == "polygon":
        n = int(rng.integers(3, 8))
        a = np.sort(rng.uniform(0, 2 * math.pi, n)) + math.radians(turn)
        r = rng.uniform(0.5, 1.0, n) * size
        cv2.fillPoly(big, [np.stack([cx + r * np.cos(a), cy + r * np.sin(a)], 1).astype(np.int32)], 200)
    elif shape == "holed":  # a plate with holes: the inscribed circle sits between them
        cv2.ellipse(big, (int(cx), int(cy)), (int(size), int(size * 0.7)), turn, 0, 360, 200, -1)
        for _ in range(3):
            cv2.circle(big, (int(cx + rng.uniform(-0.6, 0.6) * size), int(cy + rng.uniform(-0.4, 0.4) * size)),
                       int(size * rng.uniform(0.1, 0.25)), 50, -1)
    elif shape == "blobs":  # scattered parts: the enclosing circle holds them all
        for _ in range(int(rng.integers(3, 7))):
            cv2.circle(big, (int(cx + rng.uniform(-1, 1) * size), int(cy + rng.uniform(-0.8, 0.8) * size)),
                       int(size * rng.uniform(0.08, 0.3)), 200, -1)
    elif shape == "word":
        text = "".join(rng.choice(list("ABEHKMNRSWX"), 4))
        scale = size / 40
        (tw, th), _ = cv2.getTextSize(text, cv2.FONT_HERSHEY_SIMPLEX, scale, int(scale * 3))
        m = cv2.getRotationMatrix2D((cx, cy), turn, 1.0)
        plate = np.full_like(big, 50)
        cv2.putText(plate, text, (int(cx - tw / 2), int(cy + th / 2)), cv2.FONT_HERSHEY_SIMPLEX, scale, 200,
                    int(scale * 3))
        big = np.maximum(big, cv2.warpAffine(plate, m, (w * k, h * k), borderValue=50))
    img = cv2.resize(big, (w, h), interpolation=cv2.INTER_AREA)
    if case.get("ground"):
        # A photographed surface's texture, a tenth of the shade at most.
        tex = cv2.resize(ps.photo(case["ground"], False), (w, h), interpolation=cv2.INTER_LINEAR)
        tex = np.clip((tex - tex.mean()) / max(float(tex.std()), 1.0), -2.5, 2.5)
        img = np.clip(img * (1 + 0.04 * tex) + 0.5, 0, 255).astype(np.uint8)
    look = case["camera"]
    if look.startswith("clutter:"):
        return ps.clutter(img, int(look[8:]), int(case["seed"]))
    return ps.camera(img, look, int(case["seed"]))


def draw(case, out_path):
    cv2.imwrite(out_path, picture(case))
