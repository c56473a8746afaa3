"""forvik's circles and rings: discs and washers drawn exactly (4x4 samples
a pixel) at sub-pixel centres, in the modules' coordinates (y from the bottom
row), on plain grounds or photographs, then through the camera variations."""
import math
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402


def rect_clutter(img, count, seed, keep):
    """Boxes and bars (no round shapes), none over the circle's box `keep`."""
    rng = np.random.default_rng(seed)
    h, w = img.shape
    drawn = 0
    for _ in range(count * 30):
        if drawn == count:
            break
        x0, y0 = int(rng.integers(0, w - 8)), int(rng.integers(0, h - 8))
        x1, y1 = x0 + int(rng.integers(6, w // 4)), y0 + int(rng.integers(6, h // 4))
        if x1 >= keep[0] and x0 <= keep[2] and y1 >= keep[1] and y0 <= keep[3]:
            continue
        cv2.rectangle(img, (x0, y0), (x1, y1), int(rng.integers(0, 256)), -1)
        drawn += 1
    return img


def picture(case):
    w, h = int(case["fw"]), int(case["fh"])
    cx, cy, ro, ri = (float(case[k]) for k in ("cx", "cy", "ro", "ri"))
    fg, bg = int(case["fg"]), int(case["bg"])
    if case["shape"] in ("noise", "checker"):
        return ps.nothing(case["shape"], w, h, int(case["seed"]))
    if case["shape"] == "arc":  # a 3 px stroke from angle 0 round to `arc` degrees
        end = math.radians(float(case["arc"]))
        cover = ps.coverage(w, h, lambda x, y: (np.abs(np.hypot(x - cx, y - cy) - ro) <= 1.5)
                            & (np.mod(np.arctan2(y - cy, x - cx), 2 * math.pi) <= end))
    elif case["shape"] == "square":  # no circle at all
        cover = ps.coverage(w, h, lambda x, y: (np.abs(x - cx) <= ro) & (np.abs(y - cy) <= ro))
    elif w > 400:  # sampled only round the disc: the whole of a large frame costs seconds
        x0, y0 = max(0, int(cx - ro) - 2), max(0, int(cy - ro) - 2)
        x1, y1 = min(w, int(cx + ro) + 3), min(h, int(cy + ro) + 3)
        cover = np.zeros((h, w))
        cover[y0:y1, x0:x1] = ps.coverage(x1 - x0, y1 - y0, lambda x, y: (np.hypot(x + x0 - cx, y + y0 - cy) <= ro)
                                          & (np.hypot(x + x0 - cx, y + y0 - cy) > ri))
    else:
        cover = ps.coverage(w, h, lambda x, y: (np.hypot(x - cx, y - cy) <= ro) & (np.hypot(x - cx, y - cy) > ri))
    ground = np.full((h, w), float(bg))
    if case["ground"] != "plain":
        ground = ps.photo(case["ground"], False)[:h, :w][::-1].astype(np.float64)
    img = ground * (1 - cover) + fg * cover
    if case.get("texture"):
        # A photographed surface's texture, a tenth of the shade at most.
        tex = cv2.resize(ps.photo(case["texture"], False), (w, h), interpolation=cv2.INTER_LINEAR).astype(np.float64)
        tex = np.clip((tex - tex.mean()) / max(tex.std(), 1.0), -2.5, 2.5)
        img *= 1 + 0.04 * tex[::-1]
    img = np.clip(img + 0.5, 0, 255).astype(np.uint8)[::-1].copy()  # bottom row last, as a file holds it
    look = case["camera"]
    if look.startswith("clutter:"):
        top = h - 1 - cy
        keep = (cx - ro - 3, top - ro - 3, cx + ro + 3, top + ro + 3)
        return rect_clutter(img, int(look[8:]), int(case["seed"]), keep)
    return ps.camera(img, look, int(case["seed"]))


def draw(case, out_path):
    cv2.imwrite(out_path, picture(case))
