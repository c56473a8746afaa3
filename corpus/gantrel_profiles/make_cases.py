"""Writes cases.tsv of gantrel's edge profiles by threshold and by contour:
an object whose border winds across a turned region, u = amp sin(2 pi v /
period + phase) + slope v + u0 in the region's own axes (u along its scan
lines, v across them, from its centre), the ground on the side the scan
lines start from. The truth is that border; every scan line meets it once."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402

COLUMNS = ["name", "variation", "method", "fw", "fh", "rx", "ry", "rw", "rh", "angle", "amp", "period", "phase",
           "slope", "u0", "fg", "bg", "camera", "seed", "truth", "ground"]


def cases():
    rows = []
    rng = np.random.default_rng(47)
    looks = [("clean", "-")] * 4 + [("blur", "blur:1"), ("blur", "blur:2.5"), ("noise", "noise:6"),
                                    ("noise", "noise:15"), ("jpeg", "jpeg:40"), ("jpeg", "jpeg:15"),
                                    ("contrast", "contrast:0.5"), ("light", "light:0.3")]
    for method in ("edge_profile_by_threshold", "edge_profile_by_contour"):
        for variation, look in looks:
            fw, fh = 260, 260
            row = dict(name="%s_%s_%03d" % (method.split("_")[-1], variation, len(rows)), variation=variation,
                       method=method, fw=fw, fh=fh, rx=round(fw / 2 + float(rng.uniform(-8, 8)), 2),
                       ry=round(fh / 2 + float(rng.uniform(-8, 8)), 2), rw=160,
                       rh=round(float(rng.uniform(80, 120)), 1),
                       angle=round(float(rng.uniform(-180, 180)), 1) if len(rows) % 4 else 0.0,
                       amp=round(float(rng.uniform(0, 15)), 2), period=0,
                       phase=round(float(rng.uniform(0, 6.283)), 3), slope=round(float(rng.uniform(-0.3, 0.3)), 3),
                       u0=round(float(rng.uniform(-15, 15)), 2), camera=look, seed=1000 + len(rows))
            row["period"] = round(max(float(rng.uniform(40, 150)), 4.5 * row["amp"]), 1)  # no steeper than 1.5
            dark = bool(rng.integers(0, 2))
            row["fg"], row["bg"] = (40, 210) if dark else (210, 40)
            row["truth"] = "border"
            rows.append(row)
    return rows + realism(len(rows))


def realism(first):
    """Borders on photographed surfaces (a texture that changes the shades by
    a tenth at most, so it makes no edge of its own), a region on such a
    surface that the border does not reach (nothing to find: truth "none"),
    and a 2000 x 1500 frame for each method, the part as a camera sees it
    close up."""
    rng = np.random.default_rng(48)
    rows = []
    for method in ("edge_profile_by_threshold", "edge_profile_by_contour"):
        for variation, fw, fh, ground in (("textured", 260, 260, "brick" if not rows else "grass"),
                                          ("textured", 260, 260, "gravel" if not rows else "page"),
                                          ("empty", 260, 260, "gravel"), ("large", 2000, 1500, "camera")):
            big = 5.0 if variation == "large" else 1.0
            row = dict(name="%s_%s_%03d" % (method.split("_")[-1], variation, first + len(rows)),
                       variation=variation, method=method, fw=fw, fh=fh,
                       rx=round(fw / 2 + float(rng.uniform(-8, 8)) * big, 2),
                       ry=round(fh / 2 + float(rng.uniform(-8, 8)) * big, 2), rw=160 * big,
                       rh=round(float(rng.uniform(80, 120)) * big, 1), angle=round(float(rng.uniform(-180, 180)), 1),
                       amp=round(float(rng.uniform(0, 15)) * big, 2), period=0,
                       phase=round(float(rng.uniform(0, 6.283)), 3), slope=round(float(rng.uniform(-0.3, 0.3)), 3),
                       u0=round(float(rng.uniform(-15, 15)) * big, 2), camera="noise:3",
                       seed=1000 + first + len(rows), truth="border", ground=ground)
            row["period"] = round(max(float(rng.uniform(40, 150)) * big, 4.5 * row["amp"]), 1)
            dark = bool(rng.integers(0, 2))
            row["fg"], row["bg"] = (40, 210) if dark else (210, 40)
            if variation == "empty":  # the object begins far beyond the region
                row.update(u0=1000.0, truth="none")
            rows.append(row)
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
