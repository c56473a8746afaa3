"""Writes cases.tsv of oskvel's classifier in a ring region: copies of the
pattern frame's four shapes round a ring region's middle circle, moved,
turned and under camera variations; (variation "outside") more of them at
the region's centre and beyond its outer radius, which the region leaves
out; (variation "part") copies round a region of a part of the turn. The
truth names each copy inside the region by its shape and centre,
"kind,x,y;..." in the modules' coordinates; "classes" holds the class each
shape's pattern particle defines."""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402
from shape_scene import pattern_classes  # noqa: E402

COLUMNS = ["name", "variation", "fw", "fh", "rx", "ry", "r1", "r2", "a1", "a2", "shapes", "camera", "seed", "truth",
           "classes", "ground"]
KINDS = ["disc", "square", "triangle", "bar"]


def cases():
    rows = []
    rng = np.random.default_rng(71)
    looks = [("moved", "-", False, False)] * 3 + [("turned", "-", True, False)] * 4 + [
        ("blur", "blur:1.5", True, False), ("noise", "noise:10", True, False), ("jpeg", "jpeg:30", True, False),
        ("contrast", "contrast:0.5", True, False), ("light", "light:0.3", True, False)] + [
        ("outside", "-", True, True)] * 3
    for i, (variation, look, turn, outside) in enumerate(looks):
        fw, fh = 320, 320
        rx, ry = fw / 2 + float(rng.uniform(-6, 6)), fh / 2 + float(rng.uniform(-6, 6))  # top-down centre
        count = int(rng.integers(3, 7))
        base = float(rng.uniform(0, 360))
        shapes, truth = [], []
        for k in range(count):
            a = math.radians(base + k * 360 / count + float(rng.uniform(-6, 6)))
            d = 95 + float(rng.uniform(-5, 5))
            x, y = rx + d * math.cos(a), ry - d * math.sin(a)
            kind = KINDS[int(rng.integers(0, 4))]
            shapes.append((kind, round(x, 2), round(y, 2), round(float(rng.uniform(-180, 180)), 1) if turn else 0.0))
            truth.append("%s,%.2f,%.2f" % (kind, x, fh - 1 - y))
        if outside:  # one at the centre, one in each of two corners
            shapes.append((KINDS[int(rng.integers(0, 4))], round(rx, 2), round(ry, 2), 0.0))
            for cx, cy in ((22, 22), (fw - 22, fh - 22)):
                shapes.append((KINDS[int(rng.integers(0, 4))], cx, cy, round(float(rng.uniform(-180, 180)), 1)))
        rows.append(dict(name="rings_%s_%03d" % (variation, i), variation=variation, fw=fw, fh=fh,
                         rx=round(rx, 2), ry=round(fh - 1 - ry, 2), r1=55, r2=135,
                         shapes=";".join("%s,%s,%s,%s" % s for s in shapes), camera=look, seed=1500 + i,
                         truth=";".join(truth)))
    # A region of a part of the turn, from a1 anticlockwise to a2: the shapes
    # beyond its two ends are left out. Each shape lies 20 degrees or more
    # from either end.
    part = np.random.default_rng(72)
    for i in range(len(rows), len(rows) + 3):
        fw, fh = 320, 320
        rx, ry = fw / 2 + float(part.uniform(-6, 6)), fh / 2 + float(part.uniform(-6, 6))
        count = int(part.integers(4, 7))
        base = float(part.uniform(0, 360))
        places = [(base + k * 360 / count + float(part.uniform(-6, 6))) % 360 for k in range(count)]
        while True:
            a1 = float(part.uniform(0, 360))
            ends = [(p - a1) % 360 for p in places]
            if all(20 <= e <= 130 or e >= 170 and e <= 340 for e in ends):
                break
        shapes, truth = [], []
        for p, e in zip(places, ends):
            a, d = math.radians(p), 95 + float(part.uniform(-5, 5))
            x, y = rx + d * math.cos(a), ry - d * math.sin(a)
            kind = KINDS[int(part.integers(0, 4))]
            shapes.append((kind, round(x, 2), round(y, 2), round(float(part.uniform(-180, 180)), 1)))
            if e <= 130:
                truth.append("%s,%.2f,%.2f" % (kind, x, fh - 1 - y))
        rows.append(dict(name="rings_part_%03d" % i, variation="part", fw=fw, fh=fh, rx=round(rx, 2),
                         ry=round(fh - 1 - ry, 2), r1=55, r2=135, a1=round(a1, 1), a2=round(a1 + 150, 1),
                         shapes=";".join("%s,%s,%s,%s" % s for s in shapes), camera="-", seed=1500 + i,
                         truth=";".join(truth)))
    return rows + large(len(rows)) + textured(len(rows) + 1)


def textured(first):
    """Copies round the ring on photographed surface textures (a tenth of the
    shade at most), and a ring region holding none, its copies at the
    centre and in the corners only (nothing to find: no truth)."""
    rng = np.random.default_rng(74)
    rows = []
    for variation, ground in (("textured", "brick"), ("textured", "grass"), ("empty", "gravel")):
        fw, fh = 320, 320
        rx, ry = fw / 2 + float(rng.uniform(-6, 6)), fh / 2 + float(rng.uniform(-6, 6))
        shapes, truth = [], []
        if variation == "textured":
            count = int(rng.integers(3, 7))
            base = float(rng.uniform(0, 360))
            for k in range(count):
                a = math.radians(base + k * 360 / count + float(rng.uniform(-6, 6)))
                d = 95 + float(rng.uniform(-5, 5))
                x, y = rx + d * math.cos(a), ry - d * math.sin(a)
                kind = KINDS[int(rng.integers(0, 4))]
                shapes.append((kind, round(x, 2), round(y, 2), round(float(rng.uniform(-180, 180)), 1)))
                truth.append("%s,%.2f,%.2f" % (kind, x, fh - 1 - y))
        else:
            shapes.append((KINDS[int(rng.integers(0, 4))], round(rx, 2), round(ry, 2), 0.0))
            for cx, cy in ((22, 22), (fw - 22, fh - 22), (fw - 22, 22), (22, fh - 22)):
                shapes.append((KINDS[int(rng.integers(0, 4))], cx, cy, round(float(rng.uniform(-180, 180)), 1)))
        rows.append(dict(name="rings_%s_%03d" % (variation, first + len(rows)), variation=variation, fw=fw, fh=fh,
                         rx=round(rx, 2), ry=round(fh - 1 - ry, 2), r1=55, r2=135,
                         shapes=";".join("%s,%s,%s,%s" % s for s in shapes), camera="noise:3",
                         seed=1500 + first + len(rows), truth=";".join(truth), ground=ground))
    return rows


def large(first):
    """A 2000 x 1500 frame of parts (at the pattern's size) round a wide ring
    region on a photographed surface's texture (a tenth of the shade at
    most), with more of them at its centre and beyond its outer radius."""
    rng = np.random.default_rng(73)
    fw, fh = 2000, 1500
    rx, ry = fw / 2 + float(rng.uniform(-40, 40)), fh / 2 + float(rng.uniform(-40, 40))
    count = 14
    base = float(rng.uniform(0, 360))
    shapes, truth = [], []
    for k in range(count):
        a = math.radians(base + k * 360 / count + float(rng.uniform(-6, 6)))
        d = 500 + float(rng.uniform(-60, 60))
        x, y = rx + d * math.cos(a), ry - d * math.sin(a)
        kind = KINDS[k % 4] if k < 4 else KINDS[int(rng.integers(0, 4))]
        shapes.append((kind, round(x, 2), round(y, 2), round(float(rng.uniform(-180, 180)), 1)))
        truth.append("%s,%.2f,%.2f" % (kind, x, fh - 1 - y))
    shapes.append((KINDS[int(rng.integers(0, 4))], round(rx, 2), round(ry, 2), 0.0))
    for cx, cy in ((60, 60), (fw - 60, fh - 60), (fw - 60, 60), (60, fh - 60)):
        shapes.append((KINDS[int(rng.integers(0, 4))], cx, cy, round(float(rng.uniform(-180, 180)), 1)))
    return [dict(name="rings_large_%03d" % first, variation="large", fw=fw, fh=fh, rx=round(rx, 2),
                 ry=round(fh - 1 - ry, 2), r1=300, r2=700, shapes=";".join("%s,%s,%s,%s" % s for s in shapes),
                 camera="noise:3", seed=1500 + first, truth=";".join(truth), ground="gravel")]


def main():
    rows = cases()
    for row in rows:
        row["classes"] = pattern_classes()
    variations.write_table(__file__, COLUMNS, rows)


if __name__ == "__main__":
    main()
