"""Writes cases.tsv of forvik's line detection by threshold: an object whose
left border is straight or bends once (a chevron), in an upright region
(none in variation "frame") whose scan lines run from the ground into the
object. The truth is the border's straight pieces within the region's rows
(the frame's), "x0,y0,x1,y1;..." in the modules' coordinates."""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402

COLUMNS = ["name", "variation", "fw", "fh", "border", "rx", "ry", "rw", "rh", "fg", "bg", "camera", "seed", "truth",
           "ground", "scene"]


def cases():
    rows = []
    rng = np.random.default_rng(43)
    looks = [("clean", "-")] * 6 + [("blur", "blur:1.5"), ("blur", "blur:3"), ("noise", "noise:8"),
                                    ("noise", "noise:20"), ("jpeg", "jpeg:40"), ("jpeg", "jpeg:15"),
                                    ("contrast", "contrast:0.4"), ("light", "light:0.3")]
    whole = np.random.default_rng(44)
    for i, (variation, look) in enumerate(looks * 2 + [("frame", "-")] * 4):
        fw, fh = 240, 200
        frame = variation == "frame"  # no region: the scan lines cross the whole frame
        r = whole if frame else rng
        lean, turn = (20, 30) if frame else (30, 40)
        rx, ry, rw, rh = 120.0, 99.5, 240.0, 200.0
        if not frame:
            rx, ry, rw, rh = 120.0, 100.0, 200.0, round(float(r.uniform(100, 150)), 1)
        y0, y1 = ry - rh / 2 - 6, ry + rh / 2 + 6  # the border runs past the region's rows
        # Knots of the border: (x, y) from bottom to top; a chevron bends by 30
        # degrees or more.
        bend = i % 2 == 1
        a = math.radians(float(r.uniform(-lean, lean)))
        xm, ym = float(r.uniform(105, 135)), float(r.uniform(ry - rh / 5, ry + rh / 5)) if bend else ry
        b = a + math.radians(float((-1 if a > 0 else 1) * r.uniform(30, 55))) if bend else a
        b = max(-math.radians(turn), min(math.radians(turn), b))
        knots = [(xm - (ym - y0) * math.tan(a), y0), (xm, ym), (xm + (y1 - ym) * math.tan(b), y1)]
        dark = bool(r.integers(0, 2))
        fg, bg = (40, 210) if dark else (210, 40)

        def clip(p, q):  # the piece p-q within the region's rows
            lo, hi = (0, fh - 1) if frame else (ry - rh / 2, ry + rh / 2)
            def at(y):
                return p[0] + (q[0] - p[0]) * (y - p[1]) / (q[1] - p[1]), y
            return at(max(lo, p[1])), at(min(hi, q[1]))

        pieces = [clip(knots[0], knots[1]), clip(knots[1], knots[2])]
        if not bend:
            pieces = [(pieces[0][0], pieces[1][1])]
        rows.append(dict(name="lines_%s_%03d" % (variation, i), variation=variation, fw=fw, fh=fh,
                         border=";".join("%.3f,%.3f" % k for k in knots), fg=fg, bg=bg,
                         camera=look, seed=950 + i,
                         truth=";".join("%.2f,%.2f,%.2f,%.2f" % (p[0], p[1], q[0], q[1]) for p, q in pieces)))
        if not frame:
            rows[-1].update(rx=rx, ry=ry, rw=rw, rh=rh)
    rows += realism(len(rows))
    return rows + nothing(len(rows))


def nothing(first):
    """1000 x 1000 frames of uniform noise and of a 3 px checkerboard, no
    region: nothing to find."""
    return [dict(name="lines_nothing_%s_%03d" % (kind, first + k), variation="nothing", fw=1000, fh=1000, fg=0, bg=0,
                 camera="-", seed=990 + k, truth="none", scene=kind) for k, kind in enumerate(("noise", "checker"))]


def realism(first):
    """Borders on photographed surfaces (a texture that changes the shades by
    a tenth at most, so it makes no edge of its own), a region on such a
    surface that the object does not reach (nothing to find: truth "none"),
    and a 2000 x 1500 frame of the part seen close up."""
    rows = []
    r = np.random.default_rng(45)
    for i, (variation, fw, fh, ground) in enumerate([("textured", 240, 200, "brick"), ("textured", 240, 200, "grass"),
                                                     ("textured", 240, 200, "gravel"), ("empty", 240, 200, "page"),
                                                     ("large", 2000, 1500, "camera")]):
        big = 7.0 if variation == "large" else 1.0
        rx, ry, rw, rh = fw / 2, fh / 2, 200.0 * big, round(float(r.uniform(100, 150)) * big, 1)
        y0, y1 = ry - rh / 2 - 6, ry + rh / 2 + 6
        bend = i % 2 == 1
        a = math.radians(float(r.uniform(-30, 30)))
        xm = rx + float(r.uniform(-15, 15)) * big
        ym = float(r.uniform(ry - rh / 5, ry + rh / 5)) if bend else ry
        b = a + math.radians(float((-1 if a > 0 else 1) * r.uniform(30, 55))) if bend else a
        b = max(-math.radians(40), min(math.radians(40), b))
        if variation == "empty":  # the object begins beyond the frame
            xm = fw + 400.0
        knots = [(xm - (ym - y0) * math.tan(a), y0), (xm, ym), (xm + (y1 - ym) * math.tan(b), y1)]
        dark = bool(r.integers(0, 2))
        fg, bg = (40, 210) if dark else (210, 40)

        def clip(p, q):  # the piece p-q within the region's rows
            def at(y):
                return p[0] + (q[0] - p[0]) * (y - p[1]) / (q[1] - p[1]), y
            return at(max(ry - rh / 2, p[1])), at(min(ry + rh / 2, q[1]))

        pieces = [clip(knots[0], knots[1]), clip(knots[1], knots[2])]
        if not bend:
            pieces = [(pieces[0][0], pieces[1][1])]
        truth = ";".join("%.2f,%.2f,%.2f,%.2f" % (p[0], p[1], q[0], q[1]) for p, q in pieces)
        rows.append(dict(name="lines_%s_%03d" % (variation, first + i), variation=variation, fw=fw, fh=fh,
                         border=";".join("%.3f,%.3f" % k for k in knots), rx=rx, ry=ry, rw=rw, rh=rh, fg=fg, bg=bg,
                         camera="noise:3", seed=950 + first + i, truth="none" if variation == "empty" else truth,
                         ground=ground))
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
