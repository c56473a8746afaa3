#!/usr/bin/python3
"""The peer's read rates on velkon's circles: circle_peer.py CORPUS_DIR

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


def main(argv):
    family = "velkon_circles"
    counts = OrderedDict()
    with open(os.path.join(HERE, family, "cases.tsv")) as t:
        for case in csv.DictReader(t, delimiter="\t"):
            img = cv2.imread(os.path.join(argv[1], family, case["name"] + ".png"), cv2.IMREAD_GRAYSCALE)
            a = answer(img, case["method"])
            tx, ty, tr = (float(v) for v in case["truth"].split(","))
            v = "none" if a is None else (
                "right" if math.hypot(a[0] - tx, a[1] - ty) <= 2 and abs(a[2] - tr) <= 0.5 else "wrong")
            key = case["method"] + " " + case["variation"]
            counts.setdefault(key, {"right": 0, "wrong": 0, "none": 0})[v] += 1
    print(family)
    for k, n in counts.items():
        print("  %-26s %4d %4d %4d" % (k, n["right"], n["wrong"], n["none"]))


if __name__ == "__main__":
    main(sys.argv)
