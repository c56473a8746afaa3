"""Writes cases.tsv of forvik's inner and outer calipers: a bar (outer) or a
slot in a plate (inner) at a turn across an upright region, so that every
scan line meets both of its edges. The truth is the drawing's own geometry,
"x,y,angle,width": the band's centre in the modules' coordinates, the turn
of its long axis from upright (degrees, anticlockwise) and its width across
that axis. The region is upright but in variation "turn", where it is turned
by `turn` degrees and its scan lines with it; a scan line meets the band
over width / cos(angle - turn)."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402
import variations  # noqa: E402

COLUMNS = ["name", "variation", "method", "fw", "fh", "cx", "cy", "angle", "width", "rw", "rh", "turn", "fg", "bg",
           "camera", "seed", "truth", "ground", "warp", "region"]


def cases():
    rows = []
    rng = np.random.default_rng(41)
    looks = [("clean", "-")] * 6 + [("blur", "blur:1.5"), ("blur", "blur:3"), ("noise", "noise:8"),
                                    ("noise", "noise:20"), ("jpeg", "jpeg:40"), ("jpeg", "jpeg:15"),
                                    ("contrast", "contrast:0.4"), ("light", "light:0.3")]
    turned = np.random.default_rng(42)
    for method in ("outer_caliper", "inner_caliper"):
        for variation, look in looks + [("turn", "-")] * 4:
            fw, fh = 260, 260
            r = turned if variation == "turn" else rng
            width = round(float(r.uniform(14, 80)), 2)
            lean = float(r.uniform(-25, 25))
            # A turned region: its scan lines run along its own width.
            turn = round(float(r.uniform(-180, 180)), 1) if variation == "turn" else 0.0
            angle = round(turn + lean, 1)
            cx, cy = round(fw / 2 + float(r.uniform(-10, 10)), 2), round(fh / 2 + float(r.uniform(-10, 10)), 2)
            across = width / np.cos(np.radians(angle - turn))
            rh = round(float(r.uniform(50, 110)), 1)
            # The region reaches past the band on both sides by a margin, and
            # past the band's lean over the region's height.
            rw = round(float(across + rh * abs(np.tan(np.radians(angle - turn))) + r.uniform(30, 60)), 1)
            dark = bool(r.integers(0, 2))
            fg, bg = (40, 210) if dark else (210, 40)
            if method == "inner_caliper":  # the slot has the ground's shade, the plate the object's
                fg, bg = bg, fg
            rows.append(dict(name="%s_%s_%03d" % (method.split("_")[0], variation, len(rows)), variation=variation,
                             method=method, fw=fw, fh=fh, cx=cx, cy=cy, angle=angle, width=width, rw=rw, rh=rh,
                             turn=turn, fg=fg, bg=bg, camera=look, seed=900 + len(rows),
                             truth="%.2f,%.2f,%.1f,%.2f" % (cx, cy, angle, width)))
    rows += realism(len(rows))
    return rows + perspective(len(rows))


def realism(first):
    """Bands on photographed surfaces (a texture that changes the shades by a
    tenth at most, so it makes no edge of its own) and one 2000 x 1500 frame
    for each method, its region somewhere in the frame."""
    rows = []
    r = np.random.default_rng(43)
    grounds = ["brick", "gravel", "grass", "page"]
    for method in ("outer_caliper", "inner_caliper"):
        for variation, ground, fw, fh in [("textured", grounds[len(rows) % 4], 260, 260),
                                          ("textured", grounds[(len(rows) + 1) % 4], 260, 260),
                                          ("large", "camera", 2000, 1500)]:
            k = first + len(rows)
            big = fw / 260 if variation == "large" else 1.0
            width = round(float(r.uniform(14, 80)), 2)
            angle = round(float(r.uniform(-25, 25)), 1)
            cx = round(float(r.uniform(0.42, 0.58)) * fw, 2)
            cy = round(float(r.uniform(0.42, 0.58)) * fh, 2)
            across = width / np.cos(np.radians(angle))
            rh = round(float(r.uniform(50, 110)) * (2 if big > 1 else 1), 1)
            rw = round(float(across + rh * abs(np.tan(np.radians(angle))) + r.uniform(30, 60)), 1)
            dark = bool(r.integers(0, 2))
            fg, bg = (40, 210) if dark else (210, 40)
            if method == "inner_caliper":
                fg, bg = bg, fg
            rows.append(dict(name="%s_%s_%03d" % (method.split("_")[0], variation, k), variation=variation,
                             method=method, fw=fw, fh=fh, cx=cx, cy=cy, angle=angle, width=width, rw=rw, rh=rh,
                             turn=0.0, fg=fg, bg=bg, camera="noise:3", seed=900 + k,
                             truth="%.2f,%.2f,%.1f,%.2f" % (cx, cy, angle, width), ground=ground))
    return rows


def perspective(first):
    """Bands on a plane seen in perspective: the band (cx, cy, angle, width
    on the plane) drawn through the "warp" map, so its edges are no longer
    parallel and each scan line meets it over its own width. The truth is
    the band's two edge lines carried into the frame by the same map,
    "x0,y0,x1,y1;x0,y0,x1,y1"; the region is upright round the band's
    centre as seen, wide enough that every scan line meets both edges."""
    rows = []
    r = np.random.default_rng(44)
    for i, (method, ground) in enumerate([("outer_caliper", ""), ("outer_caliper", "gravel"),
                                          ("inner_caliper", ""), ("inner_caliper", "brick")]):
        k = first + i
        fw, fh = 260, 260
        width = round(float(r.uniform(20, 60)), 2)
        angle = round(float(r.uniform(-20, 20)), 1)
        cx, cy = round(fw / 2 + float(r.uniform(-10, 10)), 2), round(fh / 2 + float(r.uniform(-10, 10)), 2)
        warp = ps.tilt_about(fw / 2, fh / 2, float(r.uniform(18, 30)), float(r.uniform(0, 360)), fw)

        def seen(x, y):
            p = warp @ np.array([x, y, 1.0])
            return p[:2] / p[2]

        t = np.radians(angle)
        normal, along = np.array([np.cos(t), np.sin(t)]), np.array([-np.sin(t), np.cos(t)])
        edges = [[seen(*(np.array([cx, cy]) + side * width / 2 * normal + reach * along)) for reach in (-100, 100)]
                 for side in (-1, 1)]
        mid = seen(cx, cy)
        rh = round(float(r.uniform(50, 90)), 1)
        # Where each scan line (level, through heights of the region) meets
        # the edge lines, from the region's centre.
        reach = 0.0
        for v in np.linspace(-rh / 2, rh / 2, 41):
            for a, b in edges:
                s = (mid[1] + v - a[1]) / (b[1] - a[1])
                reach = max(reach, abs(a[0] + s * (b[0] - a[0]) - mid[0]))
        rw = round(2 * reach + float(r.uniform(30, 50)), 1)
        dark = bool(r.integers(0, 2))
        fg, bg = (40, 210) if dark else (210, 40)
        if method == "inner_caliper":
            fg, bg = bg, fg
        rows.append(dict(name="%s_perspective_%03d" % (method.split("_")[0], k), variation="perspective",
                         method=method, fw=fw, fh=fh, cx=cx, cy=cy, angle=angle, width=width, rw=rw, rh=rh,
                         turn=0.0, fg=fg, bg=bg, camera="noise:3", seed=900 + k,
                         truth=";".join(",".join("%.3f" % v for v in (*a, *b)) for a, b in edges),
                         ground=ground, warp=",".join("%.9g" % v for v in warp.ravel())))
        # The region's centre is the band's as seen.
        rows[-1]["region"] = "%.3f,%.3f" % tuple(mid)
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
