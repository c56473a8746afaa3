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
           "a2", "fg", "bg", "camera", "seed", "truth", "ground"]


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
    return rows + realism(len(rows))


def realism(first):
    """Discs on photographed surfaces (a texture that changes the shades by a
    tenth at most, so it makes no edge of its own), a ring region on such a
    surface with no disc in it (nothing to find: truth "none"), and a 2000 x
    1500 frame for each method, the part as a camera sees it close up."""
    rng = np.random.default_rng(61)
    rows = []
    for method in ("radial_edge_detection_by_threshold", "radial_edge_detection_by_contour"):
        for variation, fw, fh, ground in (("textured", 240, 240, "brick" if not rows else "grass"),
                                          ("textured", 240, 240, "gravel" if not rows else "page"),
                                          ("empty", 240, 240, "gravel"), ("large", 2000, 1500, "camera")):
            big = 5.0 if variation == "large" else 1.0
            r = round(float(rng.uniform(20, 90)) * big, 2)
            cx = round(float(rng.uniform(r + 20 * big, fw - r - 20 * big)), 2)
            cy = round(float(rng.uniform(r + 20 * big, fh - r - 20 * big)), 2)
            rcx, rcy = round(cx + float(rng.uniform(-3, 3)), 2), round(cy + float(rng.uniform(-3, 3)), 2)
            r1, r2 = round(r * float(rng.uniform(0.3, 0.7)), 1), round(r + float(rng.uniform(10, 18)) * big, 1)
            if rng.integers(0, 2):
                r1, r2 = r2, r1
            dark = bool(rng.integers(0, 2))
            fg, bg = (40, 210) if dark else (210, 40)
            row = dict(name="%s_%s_%03d" % (method.split("_")[-1], variation, first + len(rows)),
                       variation=variation, method=method, fw=fw, fh=fh, cx=cx, cy=cy, r=r, rcx=rcx, rcy=rcy, r1=r1,
                       r2=r2, a1=0.0, a2=0.0, fg=fg, bg=bg, camera="noise:3", seed=1200 + first + len(rows),
                       truth="%.2f,%.2f,%.2f" % (cx, cy, r), ground=ground)
            if variation == "empty":  # no disc: the ground alone
                row.update(bands="0:0", truth="none")
            rows.append(row)
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
