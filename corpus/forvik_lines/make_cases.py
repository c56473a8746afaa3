"""Writes cases.tsv of forvik's line detection by contour: a rectangle's four
sides, truth "x,y;x,y;x,y;x,y" its corners in order round it, in the
modules' coordinates; drawn rectangles, triangles and bars (column `poly`,
their corners, the truth as well); and frames of noise with nothing to
find (column `scene`)."""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402

COLUMNS = ["name", "variation", "ground", "fw", "fh", "cx", "cy", "rw", "rh", "angle", "fg", "bg", "camera", "seed",
           "truth", "texture", "scene", "poly"]


def cases():
    rows = []
    rng = np.random.default_rng(21)
    variations = [("clean", "-")] * 6 + [("blur", "blur:1.5"), ("blur", "blur:3"), ("noise", "noise:8"),
                                        ("noise", "noise:20"), ("jpeg", "jpeg:40"), ("jpeg", "jpeg:15"),
                                        ("contrast", "contrast:0.4"), ("light", "light:0.4")]
    grounds = ["plain"] * len(variations) + ["camera", "coffee", "astronaut", "rocket"]
    variations += [("photo", "-")] * 4
    for i, ((variation, look), ground) in enumerate(zip(variations, grounds)):
        fw, fh = 240, 180
        while True:  # the whole rectangle inside the frame
            rw, rh = float(rng.uniform(40, 150)), float(rng.uniform(25, 100))
            if math.hypot(rw, rh) / 2 < 72:
                break
        angle = round(float(rng.uniform(-90, 90)), 1)
        cx, cy = round(float(rng.uniform(100, 140)), 2), round(float(rng.uniform(75, 105)), 2)
        light = ground != "plain" or bool(i % 2)
        t = math.radians(angle)
        corners = [(cx + u * math.cos(t) - v * math.sin(t), cy + u * math.sin(t) + v * math.cos(t))
                   for u, v in ((-rw / 2, -rh / 2), (rw / 2, -rh / 2), (rw / 2, rh / 2), (-rw / 2, rh / 2))]
        rows.append(dict(name="lines_%s_%03d" % (variation, i), variation=variation, ground=ground, fw=fw, fh=fh,
                         cx=cx, cy=cy, rw=round(rw, 2), rh=round(rh, 2), angle=angle, fg=230 if light else 40,
                         bg=40 if light else 210, camera=look, seed=800 + i,
                         truth=";".join("%.2f,%.2f" % p for p in corners)))
    rows += realism(len(rows))
    rows += drawn(len(rows))
    return rows + nothing(len(rows))


def polygon(kind, rng, cx, cy):
    """Corners of a rectangle, a triangle (sides of 40 px or more) or a bar
    (8 to 14 px wide), turned at random about (cx, cy)."""
    t = float(rng.uniform(0, math.pi))
    if kind == "triangle":
        while True:
            angles = np.sort(rng.uniform(0, 2 * math.pi, 3))
            r = float(rng.uniform(50, 75))
            pts = [(cx + r * math.cos(a), cy + r * math.sin(a)) for a in angles]
            if min(math.dist(pts[k], pts[(k + 1) % 3]) for k in range(3)) >= 40:
                return pts
    if kind == "bar":
        half_u, half_v = float(rng.uniform(40, 75)), float(rng.uniform(4, 7))
    else:
        half_u, half_v = float(rng.uniform(20, 70)), float(rng.uniform(13, 45))
    return [(cx + u * math.cos(t) - v * math.sin(t), cy + u * math.sin(t) + v * math.cos(t))
            for u, v in ((-half_u, -half_v), (half_u, -half_v), (half_u, half_v), (-half_u, half_v))]


def drawn(first):
    """Sharp drawn shapes as a user draws them, at each blur and noise: a
    rectangle, a triangle and a bar in a 240 x 180 frame."""
    rng = np.random.default_rng(23)
    rows = []
    for kind in ("rectangle", "triangle", "bar"):
        for blur in (0, 1, 2, 3):
            for noise in (0, 3, 6, 10):
                cx, cy = float(rng.uniform(105, 135)), float(rng.uniform(80, 100))
                corners = ";".join("%.2f,%.2f" % p for p in polygon(kind, rng, cx, cy))
                looks = ["blur:%d" % blur] * (blur > 0) + ["noise:%d" % noise] * (noise > 0)
                light = bool(len(rows) % 2)
                rows.append(dict(name="lines_drawn_%s_%03d" % (kind, first + len(rows)), variation="drawn",
                                 ground="plain", fw=240, fh=180, fg=230 if light else 40, bg=40 if light else 210,
                                 camera=",".join(looks) or "-", seed=860 + len(rows), truth=corners, scene="polygon",
                                 poly=corners))
    return rows


def nothing(first):
    """1000 x 1000 frames of uniform noise and of a 3 px checkerboard."""
    return [dict(name="lines_nothing_%s_%03d" % (kind, first + k), variation="nothing", ground="plain", fw=1000,
                 fh=1000, camera="-", seed=910 + k, truth="none", scene=kind)
            for k, kind in enumerate(("noise", "checker"))]


def realism(first):
    """A plate on a plain ground with a photographed surface's texture (a
    tenth of the shade at most: no straight edge of its own, so a line
    elsewhere is still wrong), the textured ground alone (nothing to find:
    truth "none"), and a 2000 x 1500 frame of a plate seen close up."""
    rng = np.random.default_rng(22)
    rows = []
    for variation, fw, fh, texture in (("textured", 240, 180, "brick"), ("textured", 240, 180, "gravel"),
                                       ("empty", 240, 180, "grass"), ("large", 2000, 1500, "camera")):
        big = 7.0 if variation == "large" else 1.0
        while True:
            rw, rh = float(rng.uniform(40, 150)), float(rng.uniform(25, 100))
            if math.hypot(rw, rh) / 2 < 72:
                break
        rw, rh = rw * big, rh * big
        angle = round(float(rng.uniform(-90, 90)), 1)
        cx = round(fw / 2 + float(rng.uniform(-20, 20)) * big, 2)
        cy = round(fh / 2 + float(rng.uniform(-15, 15)) * big, 2)
        light = bool(len(rows) % 2)
        t = math.radians(angle)
        corners = [(cx + u * math.cos(t) - v * math.sin(t), cy + u * math.sin(t) + v * math.cos(t))
                   for u, v in ((-rw / 2, -rh / 2), (rw / 2, -rh / 2), (rw / 2, rh / 2), (-rw / 2, rh / 2))]
        row = dict(name="lines_%s_%03d" % (variation, first + len(rows)), variation=variation, ground="plain",
                   fw=fw, fh=fh, cx=cx, cy=cy, rw=round(rw, 2), rh=round(rh, 2), angle=angle,
                   fg=230 if light else 40, bg=40 if light else 210, camera="noise:3", seed=800 + first + len(rows),
                   truth=";".join("%.2f,%.2f" % p for p in corners), texture=texture)
        if variation == "empty":  # no plate
            row.update(rw=0.0, rh=0.0, truth="none")
        rows.append(row)
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
