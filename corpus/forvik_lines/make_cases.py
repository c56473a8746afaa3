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
           "truth"]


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
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
