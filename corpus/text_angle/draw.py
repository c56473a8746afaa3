"""A paragraph printed on a label, for the text direction; with "specks",
that many dark specks of dust (radius 0.5 to 2.5 pixels) scattered over the
region after the camera."""

import numpy as np

import corpus_lib
import text


def dust(img, case):
    r = corpus_lib.rng(case, "specks")
    cx, cy, w, h, _ = (float(v) for v in case["region"].split(","))
    yy, xx = np.mgrid[0:img.shape[0], 0:img.shape[1]]
    for _ in range(int(case["specks"])):
        radius = float(r.uniform(0.5, 2.5))
        x, y = float(r.uniform(cx - w / 2, cx + w / 2)), float(r.uniform(cy - h / 2, cy + h / 2))
        img[(xx - x) ** 2 + (yy - y) ** 2 <= radius * radius] = int(r.integers(10, 60))
    return img


def draw(case, out_path):
    label = text.text_label(case["text"].split("|"), case["face"], float(case["size"])) if case.get("text") else None
    if label is not None:
        label = text.printed(label, case)
    img, _ = corpus_lib.camera(label, case)
    if case.get("specks"):
        img = dust(img, case)
    corpus_lib.save(img, out_path)
