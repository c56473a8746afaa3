"""Writes cases.tsv of gantrel's unimodal (flank rule) and local thresholds
on the whole frame or a region of it: printed labels on paper under the camera variations and
photographs, grey and (local threshold) colour. The truth is the output an
exact oracle of each rule's definition computes from the picture drawn
(draw.py writes it beside the picture as <name>.truth.png, with the
unimodal level in <name>.truth.txt)."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402

COLUMNS = ["name", "variation", "method", "depth", "ground", "ink", "words", "threshold", "area", "sensitivity",
           "rx", "ry", "rw", "rh", "angle", "crop", "camera", "seed", "truth", "fw", "fh", "texture"]
SPECS = [("clean", "-"), ("clean", "-"), ("blur", "blur:1.5"), ("noise", "noise:8"), ("jpeg", "jpeg:30"),
         ("contrast", "contrast:0.4"), ("light", "light:0.5")]
PHOTOS = ["page", "text", "moon", "camera", "coins"]
COLOUR_PHOTOS = ["coffee", "astronaut", "chelsea"]


def cases():
    rows = []
    rng = np.random.default_rng(61)

    def add(method, variation, look, depth="8", ground="paper"):
        row = dict(name="%s_%s_%s_%03d" % (method.split("_")[0], depth, variation, len(rows)), variation=variation,
                   method=method, depth=depth, ground=ground, ink=int(rng.integers(20, 90)),
                   words=int(rng.integers(3, 12)), camera=look, seed=1300 + len(rows), truth="picture")
        if method == "local_threshold":
            row.update(threshold=round(float(rng.uniform(0.4, 0.6)), 2), area=int(rng.choice([6, 10, 21, 40])),
                       sensitivity=round(float(rng.uniform(0.03, 0.15)), 3))
        rows.append(row)

    for method in ("unimodal_threshold", "local_threshold"):
        for variation, look in SPECS:
            add(method, variation, look)
        for photo in PHOTOS:
            add(method, "photo", "-", ground=photo)
    for variation, look in SPECS[:3] + SPECS[-1:]:
        add("local_threshold", variation, look, depth="32")
    for photo in COLOUR_PHOTOS:
        add("local_threshold", "photo", "-", depth="32", ground=photo)
    # A region of the label, its edges between pixel centres so that which
    # pixels it holds is plain; the output cropped to the box round it or
    # not. Outside the region the input's pixels stay.
    part = np.random.default_rng(62)
    for method, depth, angle, crop in (("unimodal_threshold", "8", 0.0, 0), ("unimodal_threshold", "8", 0.0, 1),
                                       ("local_threshold", "8", 0.0, 0), ("local_threshold", "8", 0.0, 1),
                                       ("local_threshold", "8", 17.3, 1), ("local_threshold", "32", 0.0, 0),
                                       ("local_threshold", "32", 0.0, 1)):
        add(method, "region", "-", depth=depth)
        rows[-1].update(rx=float(part.integers(120, 200)) + 0.25, ry=float(part.integers(90, 150)) + 0.25,
                        rw=float(part.integers(60, 100) * 2), rh=float(part.integers(40, 70) * 2), angle=angle,
                        crop=crop)
    return rows + large(len(rows))


def large(first):
    """A label filling a 2000 x 1500 frame, seen close up, its paper over a
    photographed surface's texture, under each rule."""
    rng = np.random.default_rng(63)
    rows = []
    for method, texture in (("unimodal_threshold", "gravel"), ("local_threshold", "grass")):
        row = dict(name="%s_8_large_%03d" % (method.split("_")[0], first + len(rows)), variation="large",
                   method=method, depth="8", ground="paper", ink=int(rng.integers(20, 90)),
                   words=int(rng.integers(3, 12)), camera="noise:3", seed=1300 + first + len(rows), truth="picture",
                   fw=2000, fh=1500, texture=texture)
        if method == "local_threshold":
            # The window as wide as a stroke seen this close.
            row.update(threshold=round(float(rng.uniform(0.4, 0.6)), 2), area=int(rng.choice([40, 60, 90])),
                       sensitivity=round(float(rng.uniform(0.03, 0.15)), 3))
        rows.append(row)
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
