#!/usr/bin/python3
"""The peer's read rates on the circle families: circle_peer.py CORPUS_DIR

forvik's circles and rings: OpenCV's HoughCircles (gradient method, centres
at least 8 px apart, radii from 4 px; a ring is two found circles whose
centres lie within 2 px), judged as the family's test judges: right when a
found shape fits the truth within 1 px + 1 % of the outer radius, wrong when
shapes were found and none fits (or the picture holds none).


OpenCV on each picture: the inscribed circle from distanceTransform (the
pixel farthest from the ground), the enclosing circle from minEnclosingCircle
of the object pixels (a centre anywhere, not on a pixel); judged with the
family's tolerance (centre within 2 px, radius within 0.5 px). Prints
right / wrong / none per variation and method.
"""
import csv
import math
import os
import sys
from collections import OrderedDict

import cv2
import numpy as np

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def answer(img, method):
    obj = (img >= 128).astype(np.uint8)
    h = img.shape[0]
    if not obj.any():
        return None
    if method == "gpu_incircle":
        d = cv2.distanceTransform(cv2.copyMakeBorder(obj, 1, 1, 1, 1, cv2.BORDER_CONSTANT, value=0), cv2.DIST_L2,
                                  cv2.DIST_MASK_PRECISE)[1:-1, 1:-1]
        y, x = np.unravel_index(int(d.argmax()), d.shape)
        return x, h - 1 - y, float(d.max())
    (x, y), r = cv2.minEnclosingCircle(np.column_stack(np.nonzero(obj)[::-1]).astype(np.float32))
    return x, h - 1 - y, r


def hough(img, ring):
    # Concentric circles need centres closer than any useful minimum distance.
    c = cv2.HoughCircles(cv2.GaussianBlur(img, (5, 5), 1), cv2.HOUGH_GRADIENT, dp=1, minDist=1 if ring else 8,
                         param1=100, param2=30, minRadius=4, maxRadius=0)
    h = img.shape[0]
    found = [] if c is None else [(x, h - 1 - y, r) for x, y, r in c[0]]
    if not ring:
        return [(x, y, r, 0.0) for x, y, r in found]
    rings = []
    for i, a in enumerate(found):
        for b in found[i + 1:]:
            if math.hypot(a[0] - b[0], a[1] - b[1]) <= 2 and abs(a[2] - b[2]) > 3:
                o, n = (a, b) if a[2] > b[2] else (b, a)
                rings.append(((o[0] + n[0]) / 2, (o[1] + n[1]) / 2, o[2], n[2]))
    return rings


def show(family, counts):
    print(family)
    total = {"right": 0, "wrong": 0, "none": 0}
    for k, n in counts.items():
        print("  %-26s %4d %4d %4d" % (k, n["right"], n["wrong"], n["none"]))
        for v in total:
            total[v] += n[v]
    print("  %-26s %4d %4d %4d" % ("all", total["right"], total["wrong"], total["none"]))


def forvik(corpus_dir):
    family = "forvik_circles"
    counts = OrderedDict()
    with open(os.path.join(HERE, family, "cases.tsv")) as t:
        for case in csv.DictReader(t, delimiter="\t"):
            img = cv2.imread(os.path.join(corpus_dir, family, case["name"] + ".png"), cv2.IMREAD_GRAYSCALE)
            found = hough(img, case["method"].startswith("ring"))
            v = "none"
            if found:
                v = "wrong"
                if case["truth"] != "none":
                    x, y, ro, ri = (float(k) for k in case["truth"].split(","))
                    tol = 1 + 0.01 * ro
                    if any(math.hypot(f[0] - x, f[1] - y) <= tol and abs(f[2] - ro) <= tol and abs(f[3] - ri) <= tol
                           for f in found):
                        v = "right"
            key = case["method"].split("_")[0] + " " + case["variation"]
            counts.setdefault(key, {"right": 0, "wrong": 0, "none": 0})[v] += 1
    show(family, counts)


def main(argv):
    forvik(argv[1])
    family = "velkon_circles"
    counts = OrderedDict()
    with open(os.path.join(HERE, family, "cases.tsv")) as t:
        for case in csv.DictReader(t, delimiter="\t"):
            img = cv2.imread(os.path.join(argv[1], family, case["name"] + ".png"), cv2.IMREAD_GRAYSCALE)
            a = answer(img, case["method"])
            if case["truth"] == "none":  # nothing to find: any circle is wrong
                v = "none" if a is None else "wrong"
            else:
                tx, ty, tr = (float(v) for v in case["truth"].split(","))
                v = "none" if a is None else (
                    "right" if math.hypot(a[0] - tx, a[1] - ty) <= 2 and abs(a[2] - tr) <= 0.5 else "wrong")
            key = case["method"] + " " + case["variation"]
            counts.setdefault(key, {"right": 0, "wrong": 0, "none": 0})[v] += 1
    show(family, counts)


if __name__ == "__main__":
    main(sys.argv)
