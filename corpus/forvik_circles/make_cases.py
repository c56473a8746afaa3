"""Writes cases.tsv of forvik's circle and ring detection by contour and its
circle detection by threshold. The
truth is the drawing's own geometry, "x,y,r_outer,r_inner" in the modules'
coordinates (r_inner 0 for a disc), or "none" for a picture without a circle
(a square, a 3 px open arc) or without a ring (a plain disc), and for frames
of noise with nothing to find."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402

COLUMNS = ["name", "variation", "method", "shape", "ground", "fw", "fh", "cx", "cy", "ro", "ri", "fg", "bg",
           "camera", "seed", "truth", "texture", "arc"]


def cases():
    rows = []
    rng = np.random.default_rng(7)

    def add(variation, method, ro, ri=0.0, shape="disc", ground="plain", camera="-", fw=320, fh=240, dark=None):
        seed = 500 + len(rows)
        m = ro + 4
        cx = round(float(rng.uniform(m, fw - m)), 2)
        cy = round(float(rng.uniform(m, fh - m)), 2)
        dark = bool(rng.integers(0, 2)) if dark is None else dark
        fg, bg = (40, 210) if dark else (210, 40)
        ring = method == "ring_detection_by_contour"
        kind = "ring" if ring else "circle" if method == "circle_detection_by_contour" else "threshold"
        present = shape == "disc" and (ri > 0) == ring
        truth = "%.2f,%.2f,%.2f,%.2f" % (cx, cy, ro, ri) if present else "none"
        rows.append(dict(name="%s_%s_%03d" % (kind, variation, len(rows)),
                         variation=variation, method=method, shape=shape, ground=ground, fw=fw, fh=fh, cx=cx, cy=cy,
                         ro=ro, ri=ri, fg=fg, bg=bg, camera=camera, seed=seed, truth=truth))

    c, r = "circle_detection_by_contour", "ring_detection_by_contour"
    for ro in (6.0, 10.0, 17.5, 30.0, 48.0, 75.0, 110.0):
        add("clean", c, ro)
    add("clean", c, 180.0, fw=400, fh=400)
    for ro, ri in ((20.0, 8.0), (40.0, 20.0), (60.0, 45.0), (90.0, 30.0)):
        add("clean", r, ro, ri)
    for look in ("blur:1.5", "blur:3", "noise:8", "noise:20", "jpeg:40", "jpeg:15", "contrast:0.3", "light:0.5",
                 "clutter:8"):
        add(look.split(":")[0], c, float(rng.uniform(12, 80)), camera=look)
        add(look.split(":")[0], r, 50.0, float(rng.uniform(15, 35)), camera=look)
    for g in ("camera", "coffee", "astronaut"):
        add("photo", c, float(rng.uniform(15, 60)), ground=g, dark=True)
        add("photo", r, 55.0, 25.0, ground=g, dark=g != "coffee")
    for k in range(3):
        add("absent", c, float(rng.uniform(20, 60)), shape="square")
        add("absent", r, float(rng.uniform(20, 60)))  # a plain disc is no ring
    # The threshold method on discs: light or dark, plain and on photographs.
    t = "circle_detection_by_threshold"
    for ro in (9.0, 24.5, 57.0, 96.0):
        add("clean", t, ro)
    for look in ("blur:1.5", "noise:12", "jpeg:25", "contrast:0.4", "light:0.5", "clutter:8"):
        add(look.split(":")[0], t, float(rng.uniform(12, 80)), camera=look)
    for g in ("camera", "coffee"):
        add("photo", t, float(rng.uniform(15, 60)), ground=g, dark=True)
    for k in range(2):
        add("absent", t, float(rng.uniform(20, 60)), shape="square")
    rows += large(len(rows))
    return rows + nothing(len(rows))


def nothing(first):
    """No whole circle: a 3 px stroke bent a quarter, a half and three
    quarters of the way round (radius 120, only whole circles asked for),
    and 1000 x 1000 frames of uniform noise and of a 3 px checkerboard for
    the circles and the rings."""
    rows = []
    for deg in (90, 180, 270):
        rows.append(dict(name="circle_arc_%03d" % (first + len(rows)), variation="arc",
                         method="circle_detection_by_contour", shape="arc", ground="plain", fw=400, fh=400, cx=200.0,
                         cy=200.0, ro=120.0, ri=0.0, fg=40, bg=210, camera="-", seed=600 + len(rows), truth="none",
                         arc=deg))
    for method, kind in (("circle_detection_by_contour", "circle"), ("ring_detection_by_contour", "ring")):
        for shape in ("noise", "checker"):
            rows.append(dict(name="%s_nothing_%s_%03d" % (kind, shape, first + len(rows)), variation="nothing",
                             method=method, shape=shape, ground="plain", fw=1000, fh=1000, cx=0, cy=0, ro=0, ri=0,
                             fg=0, bg=0, camera="-", seed=600 + len(rows), truth="none"))
    return rows


def large(first):
    """2000 x 1500 frames of a part seen close up, on a plain ground with a
    photographed surface's texture (a tenth of the shade at most): a disc
    for each circle method."""
    rng = np.random.default_rng(8)
    rows = []
    for kind, method, texture in (("circle", "circle_detection_by_contour", "gravel"),
                                  ("threshold", "circle_detection_by_threshold", "brick")):
        fw, fh = 2000, 1500
        ro = round(float(rng.uniform(200, 500)), 2)
        ri = round(ro * float(rng.uniform(0.3, 0.7)), 2) if kind == "ring" else 0.0
        cx = round(float(rng.uniform(ro + 40, fw - ro - 40)), 2)
        cy = round(float(rng.uniform(ro + 40, fh - ro - 40)), 2)
        fg, bg = (40, 210) if rng.integers(0, 2) else (210, 40)
        rows.append(dict(name="%s_large_%03d" % (kind, first + len(rows)), variation="large", method=method,
                         shape="disc", ground="plain", fw=fw, fh=fh, cx=cx, cy=cy, ro=ro, ri=ri, fg=fg, bg=bg,
                         camera="noise:3", seed=500 + first + len(rows),
                         truth="%.2f,%.2f,%.2f,%.2f" % (cx, cy, ro, ri), texture=texture))
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
