"""Writes cases.tsv of gantrel's object detection by threshold, the truth of
each picture computed on its own pixels by the method's definition: object
pixels are darker than the level (threshold 0.5 of 255, truncated: 127),
4-connected, at least 100 of them; the centroid weights each pixel by its
distance from the level. Truth "n;x,y;x,y;..." in the modules' coordinates
(y from the bottom row), or "0" for a picture without objects."""
import csv
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import draw  # noqa: E402

COLUMNS = ["name", "variation", "fw", "fh", "bg", "parts", "specks", "camera", "seed", "truth"]
LEVEL, LEAST = 127, 100


def truth(img):
    g = img.astype(np.float64)
    n, labels = cv2.connectedComponents((img < LEVEL).astype(np.uint8), connectivity=4)
    h = img.shape[0]
    found = []
    for k in range(1, n):
        ys, xs = np.nonzero(labels == k)
        if len(xs) < LEAST:
            continue
        wt = LEVEL - g[ys, xs]
        found.append((float((wt * xs).sum() / wt.sum()), float(h - 1 - (wt * ys).sum() / wt.sum())))
    found.sort()
    return ";".join(["%d" % len(found)] + ["%.2f,%.2f" % p for p in found])


def cases():
    rows = []
    variations = [("clean", "-")] * 4 + [("blur", "blur:1.5"), ("blur", "blur:3"), ("noise", "noise:8"),
                                        ("noise", "noise:20"), ("jpeg", "jpeg:40"), ("jpeg", "jpeg:15"),
                                        ("contrast", "contrast:0.5"), ("light", "light:0.25")]
    for i, (variation, spec) in enumerate(variations * 2):
        case = dict(variation=variation, fw=320 if i % 2 else 240, fh=240 if i % 2 else 180,
                    bg=int(200 + 5 * (i % 8)), parts=2 + i % 7, specks=i % 5, camera=spec, seed=900 + i)
        case["truth"] = truth(draw.picture(case))
        case["name"] = "objects_%s_%03d" % (variation, i)
        rows.append(case)
    for i in range(2):  # only specks: nothing to find
        case = dict(variation="absent", fw=240, fh=180, bg=210, parts=0, specks=6, camera="noise:6", seed=990 + i)
        case["truth"] = truth(draw.picture(case))
        case["name"] = "objects_absent_%03d" % len(rows)
        rows.append(case)
    return rows


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cases.tsv")
    with open(out, "w") as f:
        w = csv.DictWriter(f, COLUMNS, delimiter="\t", lineterminator="\n")
        w.writeheader()
        w.writerows(cases())


if __name__ == "__main__":
    main()
