"""The shapes of oskvel's classifier families: a pattern frame of four
shapes (disc, square, triangle, bar) and scenes of copies of them, light on
a dark ground, drawn 4x and averaged. Centres are top-down."""
import math

import cv2
import numpy as np

PATTERN = [("disc", 40, 40), ("square", 120, 40), ("triangle", 40, 120), ("bar", 120, 120)]
PATTERN_SIZE = 160
RADIUS = 13  # the disc's


def pattern_classes():
    """The class each pattern shape defines, "kind=n;...": the classifier
    numbers the pattern's particles from 1 in the order its border detection
    meets them, scanning rows from the frame's bottom (the modules' first
    row) and each row from the left. So the shape reaching lowest comes
    first; the pattern's shapes reach rows at least 1 px apart, or lie in
    one row far apart."""
    def lowest(kind, cx, cy):
        poly = outline(kind, cx, cy, 0.0, 1)
        return cy + RADIUS if poly is None else float(poly[:, 1].max())
    order = sorted(PATTERN, key=lambda s: (-lowest(*s), s[1]))
    return ";".join("%s=%d" % (s[0], n + 1) for n, s in enumerate(order))


def outline(kind, cx, cy, turn, k):
    """The shape's polygon (None for the disc) at k times, centred on (cx, cy), turned."""
    if kind == "disc":
        return None
    pts = {"square": [(-12, -12), (12, -12), (12, 12), (-12, 12)],
           "triangle": [(0, -14), (13, 12), (-13, 12)],
           "bar": [(-15, -5), (15, -5), (15, 5), (-15, 5)]}[kind]
    t = math.radians(-turn)  # positive turns anticlockwise as shown
    return np.array([[(cx + x * math.cos(t) - y * math.sin(t)) * k, (cy + x * math.sin(t) + y * math.cos(t)) * k]
                     for x, y in pts], np.int32)


def scene(w, h, shapes):
    k = 4
    big = np.full((h * k, w * k), 30, np.uint8)
    for kind, cx, cy, turn in shapes:
        poly = outline(kind, cx, cy, turn, k)
        if poly is None:
            cv2.circle(big, (int(cx * k), int(cy * k)), RADIUS * k, 220, -1)
        else:
            cv2.fillPoly(big, [poly], 220)
    return cv2.resize(big, (w, h), interpolation=cv2.INTER_AREA)
