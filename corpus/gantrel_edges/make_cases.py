"""Writes cases.tsv of gantrel's edge detection along a line: bars across a
line of given centre, turn and length; the truth is the drawing's own steps,
"x,y,polarity;..." in the modules' coordinates in order along the line
(polarity -1 for dark to light, 1 for light to dark, as the method counts).
The "backward" cases scan the same drawings of the clean and blurred cases
from the other end."""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402
import variations  # noqa: E402

COLUMNS = ["name", "variation", "fw", "fh", "cx", "cy", "angle", "length", "first", "steps", "camera", "seed",
           "truth", "plane", "warp", "ground"]
GROUNDS = ["brick", "grass", "gravel", "page", "camera"]


def bars(rng, name, variation, look, seed, turned, dark_first):
    """One line of bars, its places and turn drawn from rng in a fixed order."""
    fw, fh = 240, 160
    length = float(rng.uniform(120, 200))
    angle = round(float(rng.uniform(-180, 180)), 1) if turned else 0.0
    cx, cy = round(fw / 2 + float(rng.uniform(-5, 5)), 2), round(fh / 2 + float(rng.uniform(-5, 5)), 2)
    levels = [40, 210] if dark_first else [210, 40]
    n = int(rng.integers(1, 6))
    places = np.sort(rng.choice(np.arange(12, int(length) - 12, 12), n, replace=False)
                     + rng.uniform(0, 4, n)).round(2)
    steps = ",".join("%.2f:%d" % (e, levels[(k + 1) % 2]) for k, e in enumerate(places))
    t = math.radians(angle)
    truth = ";".join("%.2f,%.2f,%d" % (cx + (e - length / 2) * math.cos(t), cy + (e - length / 2) * math.sin(t),
                                       -1 if levels[(k + 1) % 2] > levels[k % 2] else 1)
                     for k, e in enumerate(places))
    return dict(name=name, variation=variation, fw=fw, fh=fh, cx=cx, cy=cy, angle=angle, length=round(length, 2),
                first=levels[0], steps=steps, camera=look, seed=seed, truth=truth)


def cases():
    rng = np.random.default_rng(11)
    variations = [("clean", "-")] * 4 + [("blur", "blur:1"), ("blur", "blur:2"), ("noise", "noise:6"),
                                        ("noise", "noise:15"), ("jpeg", "jpeg:40"), ("jpeg", "jpeg:15"),
                                        ("contrast", "contrast:0.5"), ("light", "light:0.3")]
    rows = [bars(rng, "edges_%s_%03d" % (variation, i), variation, look, 700 + i, i % 3, i % 2)
            for i, (variation, look) in enumerate(variations * 2)]
    return rows + [backward(r) for r in rows if r["variation"] in ("clean", "blur")] + realism() + milder()


def milder():
    """Milder contrast: at 0.8 and 0.9 the drawn steps of 170 levels keep 136
    and 153, which the method must find (at 0.5 they keep 85, still above its
    default strength of 0.25, about 64 levels)."""
    rng = np.random.default_rng(13)
    return [bars(rng, "edges_contrast_mild_%03d" % i, "contrast", "contrast:%.1f" % amount, 900 + i, i % 2, i % 2)
            for i, amount in enumerate([0.8, 0.9, 0.8, 0.9])]


def realism():
    """Bars on a plane seen in perspective (the line drawn on the plane, so
    the frame's line and edges are the plane's through the same map), on
    textured photographed surfaces, and one 2000 x 1500 frame. The
    surface's texture changes the levels by a tenth at most so that it
    makes no step of its own."""
    rng = np.random.default_rng(12)
    plan = [("perspective", 240, 160, "")] * 4 + [("textured", 240, 160, g) for g in GROUNDS[:4]]
    plan += [("large", 2000, 1500, GROUNDS[4])]
    rows = []
    for i, (variation, fw, fh, ground) in enumerate(plan):
        length = round(float(rng.uniform(0.5, 0.8)) * fw, 2)
        angle = round(float(rng.uniform(-180, 180)), 1)
        pcx, pcy = round(fw / 2 + float(rng.uniform(-5, 5)), 2), round(fh / 2 + float(rng.uniform(-5, 5)), 2)
        levels = [40, 210] if i % 2 else [210, 40]
        n = int(rng.integers(2, 6))
        spacing = 12 * fw / 240
        places = np.sort(rng.choice(np.arange(spacing, length - spacing, spacing), n, replace=False)
                         + rng.uniform(0, spacing / 3, n)).round(2)
        tilt = float(rng.uniform(15, 30)) if variation != "textured" or i % 2 else 0.0
        warp = ps.tilt_about(fw / 2, fh / 2, tilt, float(rng.uniform(0, 360)), fw)
        t = math.radians(angle)

        def frame(e):
            p = warp @ np.array([pcx + (e - length / 2) * math.cos(t), pcy + (e - length / 2) * math.sin(t), 1.0])
            return p[:2] / p[2]

        a, b = frame(0), frame(length)
        mid = (a + b) / 2
        steps = ",".join("%.2f:%d" % (e, levels[(k + 1) % 2]) for k, e in enumerate(places))
        truth = ";".join("%.2f,%.2f,%d" % (*frame(e), -1 if levels[(k + 1) % 2] > levels[k % 2] else 1)
                         for k, e in enumerate(places))
        rows.append(dict(name="edges_%s_%03d" % (variation, i), variation=variation, fw=fw, fh=fh,
                         cx=round(float(mid[0]), 3), cy=round(float(mid[1]), 3),
                         angle=round(math.degrees(math.atan2(b[1] - a[1], b[0] - a[0])), 3),
                         length=round(float(np.hypot(*(b - a))), 3), first=levels[0], steps=steps,
                         camera="noise:3", seed=800 + i, truth=truth,
                         plane="%.2f,%.2f,%.1f,%.2f" % (pcx, pcy, angle, length),
                         warp=",".join("%.9g" % v for v in warp.ravel()), ground=ground))
    return rows


def backward(row):
    """The same drawing along the line turned by half a turn: the steps from
    the other end, the levels in the other order, the truth's edges in the
    other order with the other polarity."""
    length = row["length"]
    steps = [(float(e), int(v)) for e, v in (s.split(":") for s in row["steps"].split(","))]
    levels = [row["first"]] + [v for _, v in steps]
    places = [e for e, _ in steps]
    n = len(places)
    back = ",".join("%.2f:%d" % (length - places[n - 1 - j], levels[n - 1 - j]) for j in range(n))
    truth = ";".join("%s,%s,%d" % (x, y, -int(p)) for x, y, p in
                     (e.split(",") for e in reversed(row["truth"].split(";"))))
    angle = row["angle"] + 180 if row["angle"] <= 0 else row["angle"] - 180
    return dict(row, name=row["name"].replace("edges_", "edges_backward_"), variation="backward",
                angle=round(angle, 1), first=levels[-1], steps=back, truth=truth)


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
