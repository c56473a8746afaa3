#!/usr/bin/python3
"""The peer's read rates on the pattern families: pattern_peer.py CORPUS_DIR [family ...]

OpenCV's normalised template correlation (TM_CCOEFF_NORMED) searches each
case's pictures as the family's method is set: over the same angles (the
frame turned about its centre), the same scales (the pattern resized) and at
the same least score; its best answer is judged with the family's tolerance
(tests/corpus/*_corpus_test.cpp). The feature family's peer is OpenCV's ORB
features, matched by Hamming distance with the ratio test and a RANSAC
similarity (at least 8 inliers). Prints right / wrong / none per variation.
"""
import csv
import math
import os
import sys
from collections import OrderedDict

import cv2
import numpy as np

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Per family: the least score, the angles and scales searched, the tolerance
# (place px, share of the side, angle degrees, scale share or 0).
FAMILIES = {
    "kelmar_pattern": dict(
        score=lambda c: float(c["score"]),
        angles=lambda c: np.arange(-float(c["rotation"]), float(c["rotation"]) + 0.01, 2.0),
        scales=lambda c: [1.0],
        tol=(2, 0.03, 5, 0)),
    "nesbar_pattern": dict(
        score=lambda c: float(c["corr"]),
        angles=lambda c: np.arange(float(c["rot_begin"]), float(c["rot_end"]) + 0.01, max(1.0, float(c["rot_step"]))),
        scales=lambda c: np.arange(float(c["scale_begin"]), float(c["scale_end"]) + 0.001, float(c["scale_step"])),
        tol=(2, 0.03, 5, 0.06)),
    "forvik_match": dict(
        score=lambda c: 0.8 if float(c["limit"]) > 0.5 else 0.7,
        angles=lambda c: np.arange(0, 360, 6.0),
        scales=lambda c: np.arange(0.5, 2.01, 0.1),
        tol=(2, 0.03, 3, 0.05), coarse=True),
    "kestan_match": dict(features=True, tol=(2, 0.03, 3, 0.08)),
}


def feature_pose(frame, pattern):
    """ORB keypoints of both, a similarity fitted to the good matches: the
    pose of the pattern's centre, or None."""
    orb = cv2.ORB_create(2000)
    kp1, d1 = orb.detectAndCompute(pattern, None)
    kp2, d2 = orb.detectAndCompute(frame, None)
    if d1 is None or d2 is None or len(kp1) < 8 or len(kp2) < 8:
        return 0.0, None
    pairs = cv2.BFMatcher(cv2.NORM_HAMMING).knnMatch(d1, d2, k=2)
    good = [m for m, *n in pairs if n and m.distance < 0.8 * n[0].distance]
    if len(good) < 8:
        return 0.0, None
    src = np.float32([kp1[m.queryIdx].pt for m in good])
    dst = np.float32([kp2[m.trainIdx].pt for m in good])
    m, inliers = cv2.estimateAffinePartial2D(src, dst, method=cv2.RANSAC, ransacReprojThreshold=3.0)
    if m is None or int(inliers.sum()) < 8:
        return 0.0, None
    ph, pw = pattern.shape
    x, y = m @ np.array([(pw - 1) / 2, (ph - 1) / 2, 1.0])
    s = math.hypot(m[0, 0], m[1, 0])
    # Top-down turn to the modules' (y up): the sign of the angle flips twice.
    a = math.degrees(math.atan2(m[1, 0], m[0, 0]))
    return 1.0, (x, frame.shape[0] - 1 - y, -a, s)


def best_pose(frame, pattern, angles, scales):
    """The best correlation over the angles and scales, with its pose in the
    modules' coordinates (y from the bottom row)."""
    h, w = frame.shape
    c = ((w - 1) / 2, (h - 1) / 2)
    best = (-2.0, None)
    for s in scales:
        pw, ph = max(2, int(round(pattern.shape[1] * s))), max(2, int(round(pattern.shape[0] * s)))
        if pw >= w or ph >= h:
            continue
        p = cv2.resize(pattern, (pw, ph), interpolation=cv2.INTER_AREA if s < 1 else cv2.INTER_LINEAR)
        if p.std() < 1:
            continue
        for a in angles:
            # The frame turned back by a: a copy turned by a stands upright.
            m = cv2.getRotationMatrix2D(c, -float(a), 1.0)
            t = cv2.warpAffine(frame, m, (w, h), flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_REFLECT)
            r = cv2.matchTemplate(t, p, cv2.TM_CCOEFF_NORMED)
            _, v, _, at = cv2.minMaxLoc(r)
            if v > best[0]:
                x, y = at[0] + (pw - 1) / 2, at[1] + (ph - 1) / 2
                back = cv2.invertAffineTransform(m)
                fx, fy = back @ np.array([x, y, 1.0])
                best = (v, (fx, h - 1 - fy, float(a), float(s)))
    return best


def judge(case, score, pose, need, tol):
    if pose is None or score < need:
        return "none"
    if case["truth"] == "none":
        return "wrong"
    x, y, a, s = (float(v) for v in case["truth"].split(","))
    side = max(float(case["pw"]), float(case["ph"])) * s
    d = abs(pose[2] - a) % 360
    ok = (math.hypot(pose[0] - x, pose[1] - y) <= tol[0] + tol[1] * side and min(d, 360 - d) <= tol[2]
          and (tol[3] == 0 or abs(pose[3] / s - 1) <= tol[3]))
    return "right" if ok else "wrong"


def main(argv):
    corpus_dir = argv[1]
    for family in argv[2:] or list(FAMILIES):
        f = FAMILIES[family]
        counts = OrderedDict()
        with open(os.path.join(HERE, family, "cases.tsv")) as t:
            for case in csv.DictReader(t, delimiter="\t"):
                base = os.path.join(corpus_dir, family, case["name"])
                frame = cv2.imread(base + ".png", cv2.IMREAD_GRAYSCALE)
                pattern = cv2.imread(base + ".pattern.png", cv2.IMREAD_GRAYSCALE)
                if f.get("features"):
                    score, pose = feature_pose(frame, pattern)
                    v = judge(case, score, pose, 0.5, f["tol"])
                elif f.get("coarse"):
                    # Every angle and scale at half size, then the best refined at full size.
                    half = [cv2.resize(i, (i.shape[1] // 2, i.shape[0] // 2), interpolation=cv2.INTER_AREA)
                            for i in (frame, pattern)]
                    score, pose = best_pose(half[0], half[1], f["angles"](case), f["scales"](case))
                    if pose is not None:
                        score, pose = best_pose(frame, pattern, np.arange(pose[2] - 5, pose[2] + 5.1, 1.0),
                                                np.arange(pose[3] - 0.06, pose[3] + 0.061, 0.02))
                    v = judge(case, score, pose, f["score"](case), f["tol"])
                else:
                    score, pose = best_pose(frame, pattern, f["angles"](case), f["scales"](case))
                    v = judge(case, score, pose, f["score"](case), f["tol"])
                counts.setdefault(case["variation"], {"right": 0, "wrong": 0, "none": 0})[v] += 1
        print(family)
        print("  variation      right  wrong   none")
        total = {"right": 0, "wrong": 0, "none": 0}
        for k, n in counts.items():
            print("  %-12s %7d %6d %6d" % (k, n["right"], n["wrong"], n["none"]))
            for v in total:
                total[v] += n[v]
        print("  %-12s %7d %6d %6d" % ("all", total["right"], total["wrong"], total["none"]))


if __name__ == "__main__":
    main(sys.argv)
