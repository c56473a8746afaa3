"""Writes cases.tsv of oskvel's classifier: copies of the pattern frame's
four shapes moved, turned and under camera variations. The truth names each
copy's shape and centre, "kind,x,y;..." in the modules' coordinates;
"classes" holds the class each shape's pattern particle defines. A "zoom"
scales the scene and its pattern up (cubic), to a large soft-edged frame."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402
from shape_scene import pattern_classes  # noqa: E402

COLUMNS = ["name", "variation", "fw", "fh", "shapes", "camera", "seed", "truth", "classes", "zoom"]
KINDS = ["disc", "square", "triangle", "bar"]


def cases():
    rows = []
    rng = np.random.default_rng(31)
    variations = [("moved", "-", False)] * 4 + [("turned", "-", True)] * 4 + [
        ("blur", "blur:1.5", True), ("noise", "noise:10", True), ("jpeg", "jpeg:30", True),
        ("contrast", "contrast:0.5", True), ("light", "light:0.3", True)]
    for i, (variation, look, turn) in enumerate(variations):
        fw, fh = 240, 200
        shapes = []
        for cell in rng.permutation(12)[:int(rng.integers(3, 7))]:  # a 4 x 3 grid of 60 px cells
            cx, cy = 30 + 60 * (cell % 4) + rng.uniform(-6, 6), 35 + 65 * (cell // 4) + rng.uniform(-6, 6)
            shapes.append((KINDS[int(rng.integers(0, 4))], round(float(cx), 2), round(float(cy), 2),
                           round(float(rng.uniform(-180, 180)), 1) if turn else 0.0))
        rows.append(dict(name="classes_%s_%03d" % (variation, i), variation=variation, fw=fw, fh=fh,
                         shapes=";".join("%s,%s,%s,%s" % s for s in shapes), camera=look, seed=600 + i,
                         truth=";".join("%s,%.2f,%.2f" % (k, x, fh - 1 - y) for k, x, y, _ in shapes)))
    # Large soft-edged frames: the scene and its pattern drawn, then scaled
    # up with cubic interpolation, so every edge is a ramp of several pixels.
    for i, zoom in enumerate([4, 6]):
        fw, fh = 240, 200
        shapes = []
        for cell in rng.permutation(12)[:4]:
            cx, cy = 30 + 60 * (cell % 4) + rng.uniform(-6, 6), 35 + 65 * (cell // 4) + rng.uniform(-6, 6)
            shapes.append((KINDS[int(cell) % 4], round(float(cx), 2), round(float(cy), 2),
                           round(float(rng.uniform(-180, 180)), 1)))
        big = [(k, (x + 0.5) * zoom - 0.5, (y + 0.5) * zoom - 0.5) for k, x, y, _ in shapes]
        rows.append(dict(name="classes_large_%03d" % (len(rows)), variation="large", fw=fw, fh=fh,
                         shapes=";".join("%s,%s,%s,%s" % s for s in shapes), camera="-", seed=650 + i, zoom=zoom,
                         truth=";".join("%s,%.2f,%.2f" % (k, x, fh * zoom - 1 - y) for k, x, y in big)))
    return rows


def main():
    rows = cases()
    for row in rows:
        row["classes"] = pattern_classes()
    variations.write_table(__file__, COLUMNS, rows)


if __name__ == "__main__":
    main()
