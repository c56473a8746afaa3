"""gantrel's objects by colour and by texture: discs and squares drawn
exactly (4x4 samples a pixel) on neutral paper or a grey photograph, in colour or as patches of
printed texture, then through the camera variations. Colour pictures are
kept in colour; texture pictures are grey."""
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402


def shapes(case):
    for part in case["shapes"].split(";"):
        kind, x, y, size, colour = part.split(",")
        yield kind, float(x), float(y), float(size), colour


def covered(w, h, cx, cy, reach, inside):
    """ps.coverage, sampled only round the shape (within `reach` of its
    centre) in large frames, where sampling the whole frame costs seconds."""
    if w <= 400:
        return ps.coverage(w, h, inside)
    x0, y0 = max(0, int(cx - reach) - 2), max(0, int(cy - reach) - 2)
    x1, y1 = min(w, int(cx + reach) + 3), min(h, int(cy + reach) + 3)
    cover = np.zeros((h, w))
    cover[y0:y1, x0:x1] = ps.coverage(x1 - x0, y1 - y0, lambda x, y: inside(x + x0, y + y0))
    return cover


def picture(case):
    w, h = int(case["fw"]), int(case["fh"])
    rng = np.random.default_rng(int(case["seed"]))
    texture = case["method"] == "object_detection_by_texture"
    if case.get("photo"):  # a grey photograph: every channel alike
        img = ps.photo(case["photo"], True)[:h, :w].astype(np.float64)
    else:
        img = np.full((h, w, 3), float(case["paper"]), np.float64)
        img += cv2.resize(rng.normal(0, 1.5, (h // 4, w // 4)), (w, h))[:, :, None]
        if case.get("texture"):
            # Over a photographed surface's texture, a tenth of the shade at most.
            tex = cv2.resize(ps.photo(case["texture"], False), (w, h), interpolation=cv2.INTER_LINEAR)
            tex = np.clip((tex - tex.mean()) / max(float(tex.std()), 1.0), -2.5, 2.5)
            img *= 1 + 0.04 * tex[:, :, None]
    for kind, cx, cy, size, colour in shapes(case):
        if kind == "disc":
            cover = covered(w, h, cx, cy, size, lambda x, y: np.hypot(x - cx, y - cy) <= size)
        else:
            cover = covered(w, h, cx, cy, size / 2,
                            lambda x, y: (np.abs(x - cx) <= size / 2) & (np.abs(y - cy) <= size / 2))
        if colour == "texture":  # printed speckle: dots of ink a pixel or two across
            ink = cv2.resize(rng.uniform(30, 230, (h // 2 + 1, w // 2 + 1)), (w + 2, h + 2),
                             interpolation=cv2.INTER_NEAREST)[:h, :w]
            fill = np.repeat(ink[:, :, None], 3, axis=2)
        else:
            fill = np.array([float(v) for v in colour.split(":")])[None, None, :]
        img = img * (1 - cover[:, :, None]) + fill * cover[:, :, None]
    img = np.clip(img + 0.5, 0, 255).astype(np.uint8)
    if texture:
        img = img[:, :, 0].copy()
    return ps.camera(img, case["camera"], int(case["seed"]))


def draw(case, out_path):
    cv2.imwrite(out_path, picture(case))
