"""Writes cases.tsv of mirvok's motion detection against a still background
(a grey photograph, <name>.background.png): frames where an object has come
in (truth "yes": a dark or light block of a given size at a place), and
frames of the same scene where nothing moved but the camera added noise,
JPEG loss or a slight change of light (truth "no"); and small blocks
watched through an activity region drawn exactly round them (centre (min +
max) / 2, size max - min + 1, in the module's memory rows)."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402

COLUMNS = ["name", "variation", "photo", "object", "camera", "seed", "truth", "region"]
PHOTOS = ["camera", "coffee", "astronaut", "brick"]


def cases():
    rows = []
    rng = np.random.default_rng(83)
    looks = [("object", "-"), ("object", "noise:4"), ("object", "jpeg:50"), ("small", "-"),
             ("still", "-"), ("still", "noise:4"), ("still", "jpeg:50"), ("still", "light:0.1")]
    for i, (variation, look) in enumerate(looks * 2):
        side = 14 if variation == "small" else int(rng.integers(30, 60))
        x, y = int(rng.integers(20, 300 - side)), int(rng.integers(20, 220 - side))
        block = "%d,%d,%d,%d" % (x, y, side, 30 if i % 2 else 230) if variation != "still" else ""
        rows.append(dict(name="motion_%s_%03d" % (variation, i), variation=variation, photo=PHOTOS[i % 4],
                         object=block, camera=look, seed=2700 + i, truth="no" if variation == "still" else "yes"))
    # A camera-sized frame (draw.py's LARGE), a small block come in near its
    # top right corner: the last rows and columns the detection reaches.
    rows.append(dict(name="motion_large_%03d" % len(rows), variation="large", photo="astronaut",
                     object="1830,24,40,230", camera="noise:4", seed=2800, truth="yes"))
    # A region round the block holds all of it: a block of a few pixels is
    # seen whole, not its first rows and columns alone.
    for x, y, side, level in ((150, 100, 2, 230), (60, 170, 3, 230), (240, 40, 4, 230), (100, 60, 2, 30)):
        rows.append(dict(name="motion_region_%03d" % len(rows), variation="region", photo=PHOTOS[len(rows) % 4],
                         object="%d,%d,%d,%d" % (x, y, side, level), camera="-", seed=2900 + len(rows), truth="yes",
                         region="%.1f,%.1f,%d,%d,0" % (x + (side - 1) / 2, 239 - y - (side - 1) / 2, side, side)))
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
