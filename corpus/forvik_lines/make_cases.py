"""Writes cases.tsv of forvik's line detection by contour: a rectangle's four
sides, truth "x,y;x,y;x,y;x,y" its corners in order round it, in the
modules' coordinates."""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402

COLUMNS = ["name", "variation", "ground", "fw", "fh", "cx", "cy", "rw", "rh", "angle", "fg", "bg", "camera", "seed",
           "truth", "texture"]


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
    return rows + realism(len(rows))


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
