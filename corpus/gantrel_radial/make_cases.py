"""Writes cases.tsv of gantrel's radial edge detection by threshold and by
contour: a disc, and a ring region round about its centre whose spokes run
from inside the disc out across its border, over a full turn or a sweep;
and (variation "bands") a target of two concentric bands whose spokes run
from its hole out, every transition sought. The truth is the centre and the
radii where the object ends along a spoke, "x,y,r..." in the modules'
coordinates; every spoke meets each of them once."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402

COLUMNS = ["name", "variation", "method", "fw", "fh", "cx", "cy", "r", "bands", "all", "rcx", "rcy", "r1", "r2", "a1",
           "a2", "fg", "bg", "camera", "seed", "truth"]


def cases():
    rows = []
    rng = np.random.default_rng(59)
    looks = [("clean", "-")] * 4 + [("blur", "blur:1.5"), ("blur", "blur:3"), ("noise", "noise:8"),
                                    ("noise", "noise:20"), ("jpeg", "jpeg:40"), ("jpeg", "jpeg:15"),
                                    ("contrast", "contrast:0.4"), ("light", "light:0.4")]
    for method in ("radial_edge_detection_by_threshold", "radial_edge_detection_by_contour"):
        for variation, look in looks:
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
                             a2=a2, fg=fg, bg=bg, camera=look, seed=1200 + len(rows),
                             truth="%.2f,%.2f,%.2f" % (cx, cy, r)))
    # A target of two bands, every transition of each spoke sought: a point
    # where each band ends.
    target = np.random.default_rng(60)
    for method in ("radial_edge_detection_by_threshold", "radial_edge_detection_by_contour"):
        for k in range(3):
            fw, fh = 240, 240
            inner = float(target.uniform(12, 20))
            edges = np.cumsum([inner] + [float(target.uniform(12, 25)) for _ in range(3)]).round(2)
            cx, cy = round(float(target.uniform(100, 140)), 2), round(float(target.uniform(100, 140)), 2)
            dark = bool(target.integers(0, 2))
            fg, bg = (40, 210) if dark else (210, 40)
            rows.append(dict(name="%s_bands_%03d" % (method.split("_")[-1], len(rows)), variation="bands",
                             method=method, fw=fw, fh=fh, cx=cx, cy=cy, r=edges[3],
                             bands="%.2f:%.2f,%.2f:%.2f" % tuple(edges), all=1,
                             rcx=round(cx + float(target.uniform(-2, 2)), 2),
                             rcy=round(cy + float(target.uniform(-2, 2)), 2), r1=round(inner / 2, 1),
                             r2=round(edges[3] + 12, 1), a1=0.0, a2=0.0, fg=fg, bg=bg, camera="-",
                             seed=1200 + len(rows), truth="%.2f,%.2f,%.2f,%.2f" % (cx, cy, edges[1], edges[3])))
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
