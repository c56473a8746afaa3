"""Writes cases.tsv of gantrel's edge defects: dark discs and rings on a
bright ground with rectangular notches cut into their outer edge and bumps
added to it ("kind:degrees:width:depth,..." about the centre, anticlockwise
in the modules' coordinates). The truth is where the generator put each
notch or bump on the round edge, "x,y;..." in the modules' coordinates; the
"smooth" pictures have none, and the method must find none there (truth
"none"). Notches and bumps lie at least 60 px apart round the edge, so that
each is a defect of its own."""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402

COLUMNS = ["name", "variation", "fw", "fh", "cx", "cy", "r", "hole", "changes", "camera", "seed", "ground",
           "truth"]
GROUNDS = ["brick", "grass", "gravel", "page", "camera"]


def shape(rng, fw, fh, r_low, r_high, scale, count):
    """A disc or ring about the middle and its notches and bumps."""
    cx, cy = round(fw / 2 + float(rng.uniform(-8, 8)), 2), round(fh / 2 + float(rng.uniform(-8, 8)), 2)
    r = round(float(rng.uniform(r_low, r_high)), 2)
    hole = round(r * float(rng.uniform(0.4, 0.6)), 2) if rng.integers(0, 2) else 0.0
    spacing = max(60.0, math.degrees(60.0 / r)) + 10
    slots = np.arange(0, 360 - spacing + 1e-9, spacing)
    places = np.sort(rng.choice(slots, min(count, len(slots)), replace=False) + rng.uniform(0, 10, count))
    changes = []
    for a in places:
        kind = "notch" if rng.integers(0, 2) else "bump"
        width = round(float(rng.uniform(6, 12)) * scale, 1)
        depth = round(float(rng.uniform(3, 6)) * scale, 1)
        changes.append((kind, round(float(a), 1), width, depth))
    return cx, cy, r, hole, changes


def row(name, variation, fw, fh, cx, cy, r, hole, changes, camera, seed, ground=""):
    truth = ";".join("%.2f,%.2f" % (cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a)))
                     for _, a, _, _ in changes)
    return dict(name=name, variation=variation, fw=fw, fh=fh, cx=cx, cy=cy, r=r, hole=hole,
                changes=",".join("%s:%.1f:%.1f:%.1f" % c for c in changes) or "-", camera=camera, seed=seed,
                ground=ground, truth=truth or "none")


def cases():
    rows = []
    rng = np.random.default_rng(41)
    looks = [("clean", "-")] * 3 + [("blur", "blur:1"), ("blur", "blur:2"), ("noise", "noise:6"),
                                   ("noise", "noise:15"), ("jpeg", "jpeg:40"), ("jpeg", "jpeg:15"),
                                   ("light", "light:0.3")]
    for i, (variation, look) in enumerate(looks * 2):
        cx, cy, r, hole, changes = shape(rng, 240, 200, 35, 75, 1.0, int(rng.integers(1, 4)))
        rows.append(row("edge_defects_%s_%03d" % (variation, i), variation, 240, 200, cx, cy, r, hole, changes,
                        look, 2300 + i))
    # Perfect discs and rings: any defect found is a false find.
    for i, look in enumerate(["-", "-", "blur:1", "noise:6", "noise:15", "jpeg:40", "jpeg:15", "light:0.3"]):
        cx, cy, r, hole, _ = shape(rng, 240, 200, 20 if i < 2 else 35, 80, 1.0, 0)
        rows.append(row("edge_defects_smooth_%03d" % i, "smooth", 240, 200, cx, cy, r, hole, [], look, 2400 + i))
    # On photographed surface textures, and one large frame with a smooth twin.
    for i, ground in enumerate(GROUNDS[:4]):
        cx, cy, r, hole, changes = shape(rng, 240, 200, 35, 75, 1.0, int(rng.integers(1, 4)))
        rows.append(row("edge_defects_textured_%03d" % i, "textured", 240, 200, cx, cy, r, hole, changes,
                        "noise:3", 2500 + i, ground))
    cx, cy, r, hole, changes = shape(rng, 2000, 1500, 400, 650, 2.0, 4)
    rows.append(row("edge_defects_large_000", "large", 2000, 1500, cx, cy, r, hole, changes, "noise:3", 2600,
                    GROUNDS[4]))
    rows.append(row("edge_defects_large_001", "large", 2000, 1500, cx, cy, r, hole, [], "noise:3", 2601,
                    GROUNDS[4]))
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
