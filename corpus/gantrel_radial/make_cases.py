"""Writes cases.tsv of gantrel's radial edge detection by threshold and by
contour: a disc, and a ring region round about its centre whose spokes run
from inside the disc out across its border, over a full turn or a sweep.
The truth is the disc, "x,y,r" in the modules' coordinates; every spoke
meets its border once."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402

COLUMNS = ["name", "variation", "method", "fw", "fh", "cx", "cy", "r", "rcx", "rcy", "r1", "r2", "a1", "a2", "fg",
           "bg", "camera", "seed", "truth"]


def cases():
    rows = []
    rng = np.random.default_rng(59)
    specs = [("clean", "-")] * 4 + [("blur", "blur:1.5"), ("blur", "blur:3"), ("noise", "noise:8"),
                                    ("noise", "noise:20"), ("jpeg", "jpeg:40"), ("jpeg", "jpeg:15"),
                                    ("contrast", "contrast:0.4"), ("light", "light:0.4")]
    for method in ("radial_edge_detection_by_threshold", "radial_edge_detection_by_contour"):
        for variation, spec in specs:
            fw, fh = 240, 240
            r = round(float(rng.uniform(20, 90)), 2)
            cx = round(float(rng.uniform(r + 20, fw - r - 20)), 2)
            cy = round(float(rng.uniform(r + 20, fh - r - 20)), 2)
            # A region laid by hand: its centre a little off the disc's, its
            # radii either way round.
            rcx, rcy = round(cx + float(rng.uniform(-3, 3)), 2), round(cy + float(rng.uniform(-3, 3)), 2)
            r1, r2 = round(r * float(rng.uniform(0.3, 0.7)), 1), round(r + float(rng.uniform(10, 18)), 1)
            if rng.integers(0, 2):
                r1, r2 = r2, r1
            a1, a2 = (0.0, 0.0) if len(rows) % 3 else (round(float(rng.uniform(0, 360)), 1), 0)
            if a1:
                a2 = round(a1 + float(rng.uniform(90, 270)), 1)
            dark = bool(rng.integers(0, 2))
            fg, bg = (40, 210) if dark else (210, 40)
            rows.append(dict(name="%s_%s_%03d" % (method.split("_")[-1], variation, len(rows)), variation=variation,
                             method=method, fw=fw, fh=fh, cx=cx, cy=cy, r=r, rcx=rcx, rcy=rcy, r1=r1, r2=r2, a1=a1,
                             a2=a2, fg=fg, bg=bg, camera=spec, seed=1200 + len(rows),
                             truth="%.2f,%.2f,%.2f" % (cx, cy, r)))
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
