"""Writes cases.tsv of lomber's colour match: discs of several colours on a
light grey ground, and a pattern frame, a patch of one of those colours;
the method must find the discs of the pattern's colour and leave the others
alone, discs of a neighbouring hue among them. The truth lists the centres
of the pattern-coloured discs, "x,y;..." in the modules' coordinates, or
"none" where no disc has that colour."""
import colorsys
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402

COLUMNS = ["name", "variation", "fw", "fh", "discs", "target", "camera", "seed", "truth", "method", "other"]


def bgr(hue, sat=0.8, light=0.45):
    r, g, b = colorsys.hls_to_rgb(hue / 360.0, light, sat)
    return "%d:%d:%d" % (round(b * 255), round(g * 255), round(r * 255))


def cases():
    rows = []
    rng = np.random.default_rng(71)
    looks = [("clean", "-")] * 3 + [("blur", "blur:1.5"), ("noise", "noise:6"), ("jpeg", "jpeg:40"),
                                   ("light", "light:0.3"), ("absent", "-")]
    for i, (variation, look) in enumerate(looks * 2):
        fw, fh = 400, 300
        hue = float(rng.uniform(0, 360))
        others = [(hue + d) % 360 for d in (rng.choice([-1, 1]) * 40, 120, 200)]  # 40 degrees: a neighbour
        cells = rng.permutation(12)
        n = 0 if variation == "absent" else int(rng.integers(1, 4))
        discs, truth = [], []
        for k, cell in enumerate(cells[:n + 3]):
            cx = 50 + 100 * (cell % 4) + float(rng.uniform(-10, 10))
            cy = 50 + 100 * (cell // 4) + float(rng.uniform(-10, 10))
            r = float(rng.uniform(20, 28))
            colour = bgr(hue) if k < n else bgr(others[k - n])
            discs.append("%.1f,%.1f,%.1f,%s" % (cx, cy, r, colour))
            if k < n:
                truth.append("%.2f,%.2f" % (round(cx, 1), fh - 1 - round(cy, 1)))
        rows.append(dict(name="colours_%s_%03d" % (variation, i), variation=variation, fw=fw, fh=fh,
                         discs=";".join(discs), target=bgr(hue), camera=look, seed=2500 + i,
                         truth=";".join(truth) or "none"))
    rows += dominant(len(rows))
    return rows + large(len(rows))


def dominant(first):
    """color_match_dominant's cases: the same scenes, the pattern a sample of
    two colours, the target's over seven tenths of it and another hue
    (no disc's) over the rest; only the target's discs may be found."""
    rows = []
    rng = np.random.default_rng(72)
    looks = [("dominant", "-")] * 3 + [("dominant", "noise:6"), ("dominant", "jpeg:40"), ("dominant", "light:0.3"),
                                      ("dominant_absent", "-"), ("dominant_absent", "noise:6")]
    for i, (variation, look) in enumerate(looks):
        fw, fh = 400, 300
        hue = float(rng.uniform(0, 360))
        others = [(hue + d) % 360 for d in (rng.choice([-1, 1]) * 40, 120, 200)]
        cells = rng.permutation(12)
        n = 0 if variation == "dominant_absent" else int(rng.integers(1, 4))
        discs, truth = [], []
        for k, cell in enumerate(cells[:n + 3]):
            cx = 50 + 100 * (cell % 4) + float(rng.uniform(-10, 10))
            cy = 50 + 100 * (cell // 4) + float(rng.uniform(-10, 10))
            r = float(rng.uniform(20, 28))
            colour = bgr(hue) if k < n else bgr(others[k - n])
            discs.append("%.1f,%.1f,%.1f,%s" % (cx, cy, r, colour))
            if k < n:
                truth.append("%.2f,%.2f" % (round(cx, 1), fh - 1 - round(cy, 1)))
        k = first + i
        rows.append(dict(name="colours_%s_%03d" % (variation, k), variation=variation, fw=fw, fh=fh,
                         discs=";".join(discs), target=bgr(hue), camera=look, seed=2600 + i,
                         truth=";".join(truth) or "none", method="color_match_dominant",
                         other=bgr((hue + 80) % 360)))
    return rows


def large(first):
    """A camera-sized frame for each method: discs scattered over a 19 x 10
    grid of 100 pixel cells, those of the target colour among six others."""
    rows = []
    rng = np.random.default_rng(73)
    for i, method in enumerate(("", "color_match_dominant")):
        fw, fh = 1920, 1080
        hue = float(rng.uniform(0, 360))
        others = [(hue + d) % 360 for d in (40, -40, 120, 200, 160, 280)]
        cells = rng.permutation(190)
        n = int(rng.integers(2, 5))
        discs, truth = [], []
        for k, cell in enumerate(cells[:n + len(others)]):
            cx = 60 + 100 * (cell % 19) + float(rng.uniform(-10, 10))
            cy = 60 + 100 * (cell // 19) + float(rng.uniform(-10, 10))
            r = float(rng.uniform(20, 28))
            colour = bgr(hue) if k < n else bgr(others[k - n])
            discs.append("%.1f,%.1f,%.1f,%s" % (cx, cy, r, colour))
            if k < n:
                truth.append("%.2f,%.2f" % (round(cx, 1), fh - 1 - round(cy, 1)))
        k = first + i
        row = dict(name="colours_large_%03d" % k, variation="large", fw=fw, fh=fh, discs=";".join(discs),
                   target=bgr(hue), camera="noise:6", seed=2700 + k, truth=";".join(truth))
        if method:
            row.update(method=method, other=bgr((hue + 80) % 360))
        rows.append(row)
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
