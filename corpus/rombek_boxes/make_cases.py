"""Writes cases.tsv of rombek's bounding boxes: a dark bar (a rectangle, its
sides 4:1 to 2:1) on a light ground, turned, in a region drawn around it, at
the default threshold (0.5: pixels darker than 127). The "outside" pictures
hold a second bar outside the region, which the box leaves out; the "empty"
regions hold no dark pixel, where the method must answer nothing (truth
"none"). The truth is the box of the pixel centres the drawing darkens past
the threshold, "cx,cy,width,height,angle" in the modules' coordinates: for
the axes-aligned box the turned bar's extents, for the oriented one the
bar's own sides, longer first, along its turn (degrees, -90 to 90)."""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402

COLUMNS = ["name", "variation", "method", "fw", "fh", "bars", "region", "camera", "seed", "truth"]
METHODS = ["covariance_oriented_bounding_rectangle", "axes_aligned_bounding_rectangle"]


def box(method, cx, cy, length, width, turn):
    if method == METHODS[1]:
        t = math.radians(turn)
        w = length * abs(math.cos(t)) + width * abs(math.sin(t))
        h = length * abs(math.sin(t)) + width * abs(math.cos(t))
        return "%.2f,%.2f,%.2f,%.2f,0" % (cx, cy, w - 1, h - 1)
    a = (turn + 90) % 180 - 90
    return "%.2f,%.2f,%.2f,%.2f,%.1f" % (cx, cy, length - 1, width - 1, a)


def cases():
    rows = []
    rng = np.random.default_rng(47)
    looks = [("clean", "-")] * 2 + [("turn", "-")] * 3 + [("blur", "blur:1.2"), ("noise", "noise:8"),
                                                        ("jpeg", "jpeg:30"), ("light", "light:0.3"),
                                                        ("outside", "noise:4"), ("empty", "noise:4")]
    for i, (variation, look) in enumerate(looks * 2):
        fw, fh = 320, 240
        method = METHODS[i % 2]
        length = round(float(rng.uniform(60, 120)), 1)
        width = round(length / float(rng.uniform(2, 4)), 1)
        turn = round(float(rng.uniform(-180, 180)), 1) if variation not in ("clean",) else 0.0
        cx, cy = round(fw / 2 + float(rng.uniform(-20, 20)), 2), round(fh / 2 + float(rng.uniform(-15, 15)), 2)
        bars = [(cx, cy, length, width, turn)]
        # The region: the bar's reach and a margin, upright.
        reach = length / 2 + 12
        region = (cx, cy, 2 * reach, 2 * reach, 0)
        truth = box(method, cx, cy, length, width, turn)
        if variation == "outside":
            bars.append((cx - reach - 40 if cx > fw / 2 else cx + reach + 40, cy, 40.0, 14.0, 30.0))
        if variation == "empty":
            bars = [(cx - reach - 40 if cx > fw / 2 else cx + reach + 40, cy, 40.0, 14.0, 30.0)]
            truth = "none"
        rows.append(dict(name="boxes_%s_%03d" % (variation, i), variation=variation, method=method, fw=fw, fh=fh,
                         bars=";".join("%.2f,%.2f,%.1f,%.1f,%.1f" % b for b in bars),
                         region="%.2f,%.2f,%.1f,%.1f,%g" % region, camera=look, seed=2100 + i, truth=truth))
    return rows + large(len(rows))


def large(first):
    """A camera-sized frame for each method: a long turned bar, a million
    pixels of it in the region, whose sums a small frame never reaches."""
    rows = []
    rng = np.random.default_rng(48)
    for i, method in enumerate(METHODS):
        fw, fh = 2048, 1536
        length = round(float(rng.uniform(1000, 1300)), 1)
        width = round(length / float(rng.uniform(2, 4)), 1)
        turn = round(float(rng.uniform(-180, 180)), 1)
        cx, cy = round(fw / 2 + float(rng.uniform(-60, 60)), 2), round(fh / 2 + float(rng.uniform(-40, 40)), 2)
        reach = math.hypot(length, width) / 2 + 12  # the turned bar's reach, any turn
        k = first + i
        rows.append(dict(name="boxes_large_%03d" % k, variation="large", method=method, fw=fw, fh=fh,
                         bars="%.2f,%.2f,%.1f,%.1f,%.1f" % (cx, cy, length, width, turn),
                         region="%.2f,%.2f,%.1f,%.1f,0" % (cx, cy, 2 * reach, 2 * reach), camera="noise:6",
                         seed=2200 + k, truth=box(method, cx, cy, length, width, turn)))
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
