"""Writes cases.tsv of tarnis's Haar gradient picture ("gpu_haar").

"edge" cases: a straight edge between two shades at any turn; the method
runs in mode 1 (the angle over a full turn) and the pixels within a pixel of
the edge, away from the frame's sides, must show the edge's direction. The
truth is the median angle there (degrees, modules' coordinates: y up) that
the method's definition gives on the picture's own pixels, computed here
with an integral image in double; it is checked to lie within 8 degrees of
the drawn edge's normal, so it is the drawing's as well.

"flat" cases: one shade over the whole frame, which the method must leave
alone: in modes 2 and 3 every pixel a window from the sides must show no
gradient (grey 0.5), in mode 1 the angle 0. Truth "flat".

"region" cases: either kind within a region drawn exactly round a small
patch ("cx,cy,w,h,angle", edges on half pixels; a pixel is in it by the
host's rule, pixel x at x): the pixels judged are those in the region, and
every one of them must be the method's."""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(1, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import draw  # noqa: E402
import variations  # noqa: E402

COLUMNS = ["name", "variation", "kind", "fw", "fh", "cx", "cy", "angle", "dark", "light", "window", "mode", "camera",
           "seed", "truth", "region"]


def haar(frame, window):
    """dx, dy of every pixel by the method's definition (memory rows: y up)."""
    lum = frame.astype(np.float64) / 255
    h, w = lum.shape
    s = np.zeros((h + 1, w + 1))
    s[1:, 1:] = lum.cumsum(0).cumsum(1)
    r = max(1, int(window) // 2)

    def box(x0, y0, x1, y1):  # inclusive, clamped as pixels past the frame count 0
        x0, y0 = np.clip(x0, 0, w), np.clip(y0, 0, h)
        x1, y1 = np.clip(x1 + 1, 0, w), np.clip(y1 + 1, 0, h)
        return s[y1, x1] - s[y0, x1] - s[y1, x0] + s[y0, x0]

    yy, xx = np.mgrid[0:h, 0:w]
    area = r * (2 * r + 1)
    dx = (box(xx + 1, yy - r, xx + r, yy + r) - box(xx - r, yy - r, xx - 1, yy + r)) / area
    dy = (box(xx - r, yy + 1, xx + r, yy + r) - box(xx - r, yy - r, xx + r, yy - 1)) / area
    return dx, dy


def edge_pixels(case):
    """The pixels within one of the edge and a window and a pixel from the sides
    (the test picks the same)."""
    w, h = int(case["fw"]), int(case["fh"])
    m = int(case["window"]) // 2 + 2
    t = math.radians(float(case["angle"]))
    yy, xx = np.mgrid[0:h, 0:w]
    near = np.abs((xx - float(case["cx"])) * math.cos(t) + (yy - float(case["cy"])) * math.sin(t)) <= 1
    return near & (xx >= m) & (xx < w - m) & (yy >= m) & (yy < h - m)


def in_region(case, w, h):
    """The pixels of the case's region by the host's rule (all without one)."""
    yy, xx = np.mgrid[0:h, 0:w].astype(float)
    if not case.get("region"):
        return np.ones((h, w), bool)
    cx, cy, rw, rh, angle = (float(v) for v in case["region"].split(","))
    c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    u = np.round(((xx - cx) * c + (yy - cy) * s) * 1e9) / 1e9
    v = np.round((-(xx - cx) * s + (yy - cy) * c) * 1e9) / 1e9
    return (u >= -rw / 2) & (u < rw / 2) & (v >= -rh / 2) & (v < rh / 2)


def median_angle(angles, around):
    """The median of angles (degrees) taken as offsets from `around`."""
    off = (np.asarray(angles) - around + 180) % 360 - 180
    return (around + float(np.median(off))) % 360


def edge_case(rng, i, variation, look, fw, fh, region):
    angle = round(float(rng.uniform(0, 360)), 1)
    dark, light = (int(rng.integers(20, 90)), int(rng.integers(160, 240)))
    case = dict(variation=variation, kind="edge", fw=fw, fh=fh, cx=round(fw / 2 + float(rng.uniform(-20, 20)), 2),
                cy=round(fh / 2 + float(rng.uniform(-20, 20)), 2), angle=angle, dark=dark, light=light,
                window=[5, 9, 15][i % 3], mode=1, camera=look, seed=4100 + i)
    # A region's edges on half pixels round the edge's centre pixel.
    case["region"] = region % (math.floor(case["cx"]) + 0.5, math.floor(case["cy"]) + 0.5) if region else ""
    frame = draw.picture(case)[::-1]
    dx, dy = haar(frame, case["window"])
    sel = edge_pixels(case) & in_region(case, fw, fh)
    got = np.degrees(np.arctan2(dy[sel], dx[sel])) % 360
    truth = median_angle(got, angle)
    gap = abs((truth - angle + 180) % 360 - 180)
    assert gap <= 8, (case, truth)
    case.update(name="edge_%s_%03d" % (variation, i), truth="%.1f" % truth)
    return case


def cases():
    rows = []
    rng = np.random.default_rng(113)
    looks = [("clean", "-")] * 4 + [("blur", "blur:1.5"), ("noise", "noise:6"), ("noise", "noise:15"),
                                   ("jpeg", "jpeg:40"), ("contrast", "contrast:0.5"), ("light", "light:0.3")]
    plan = [(v, look, 320, 240) for v, look in looks] + [("large", "noise:3", 2000, 1500)]
    for i, (variation, look, fw, fh) in enumerate(plan):
        rows.append(edge_case(rng, i, variation, look, fw, fh, ""))
    flats = [(40, 2, 320, 240, "-"), (128, 3, 320, 240, "-"), (220, 2, 640, 480, "-"), (250, 1, 320, 240, "-"),
             (200, 3, 320, 240, "-"), (250, 2, 2000, 1500, "-"), (230, 1, 1600, 1200, "-")]
    for i, (level, mode, fw, fh, look) in enumerate(flats):
        variation = "flat_large" if fw >= 1600 else "flat"
        rows.append(dict(name="%s_%03d" % (variation, len(rows)), variation=variation, kind="flat", fw=fw, fh=fh,
                         dark=level, light=level, window=[5, 15][i % 2], mode=mode, camera=look, seed=4200 + i,
                         truth="flat"))
    # Regions drawn round a small patch: on an edge, and on a flat frame.
    for variation, look, region in (("region", "-", "%.1f,%.1f,4,4,0"), ("region", "noise:6", "%.1f,%.1f,2,6,90")):
        rows.append(edge_case(rng, len(rows), variation, look, 320, 240, region))
    for level, mode, window, region in ((128, 2, 15, "160.5,120.5,4,4,0"), (90, 3, 5, "100.5,60.5,2,2,0")):
        rows.append(dict(name="flat_region_%03d" % len(rows), variation="region", kind="flat", fw=320, fh=240,
                         dark=level, light=level, window=window, mode=mode, camera="-", seed=4300 + len(rows),
                         truth="flat", region=region))
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
