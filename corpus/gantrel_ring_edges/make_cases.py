"""Writes cases.tsv of gantrel's edge detection along a ring: wedges of two
levels about a centre, crossed by an arc of given centre, radius and sweep
(a1 to a2 degrees, anticlockwise in the modules' coordinates); the truth is
the drawing's own steps, "x,y,polarity;..." in the modules' coordinates
(polarity -1 for dark to light along the sweep, 1 for light to dark). With
an odd number of steps the wedges meet again right at the sweep's start: the
arc sees only the part of that step past its first sample, which is more or
less than the strength as that sample falls, so the truth lists it as
optional ("x,y,polarity?"): found or not, both are right. The "flat"
pictures have steps outside the sweep only: the method must find no edge
there (truth "none")."""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402

COLUMNS = ["name", "variation", "fw", "fh", "cx", "cy", "r", "a1", "a2", "first", "steps", "camera", "seed",
           "truth", "ground"]


def arc(rng, name, variation, look, seed, dark_first, flat=False, fw=240, fh=200, big=1.0):
    """Wedges crossed by an arc, drawn from rng in a fixed order, the scene
    scaled by big; a flat one has its steps only in the part of the turn the
    arc leaves out."""
    cx = round(fw / 2 + float(rng.uniform(-10, 10)) * big, 2)
    cy = round(fh / 2 + float(rng.uniform(-10, 10)) * big, 2)
    r = round(float(rng.uniform(45, 80)) * big, 2)
    a1 = round(float(rng.uniform(0, 360)), 1)
    sweep = 300.0
    levels = [40, 210] if dark_first else [210, 40]
    if flat:
        places = np.array([sweep + 15, sweep + 45])
    else:
        n = int(rng.integers(2, 7))
        # At least 24 degrees apart (20 px and more round the arc), 15 from its ends.
        places = np.sort(rng.choice(np.arange(15, sweep - 15, 24), n, replace=False)
                         + rng.uniform(0, 6, n)).round(2)
    steps = ",".join("%.2f:%d" % (e, levels[(k + 1) % 2]) for k, e in enumerate(places))
    def edge(e, k, optional=""):
        return "%.2f,%.2f,%d%s" % (cx + r * math.cos(math.radians(a1 + e)), cy + r * math.sin(math.radians(a1 + e)),
                                   -1 if levels[(k + 1) % 2] > levels[k % 2] else 1, optional)

    edges = [edge(e, k) for k, e in enumerate(places) if e < sweep]
    if len(places) % 2:  # the last wedge's level differs from the first's
        edges.append(edge(0.0, len(places), "?"))
    truth = ";".join(edges)
    return dict(name=name, variation=variation, fw=fw, fh=fh, cx=cx, cy=cy, r=r, a1=a1,
                a2=round((a1 + sweep) % 360, 1), first=levels[0], steps=steps, camera=look, seed=seed,
                truth=truth or "none")


def cases():
    rng = np.random.default_rng(23)
    looks = [("clean", "-")] * 3 + [("blur", "blur:1"), ("blur", "blur:2"), ("noise", "noise:6"),
                                   ("noise", "noise:15"), ("jpeg", "jpeg:40"), ("jpeg", "jpeg:15"),
                                   ("contrast", "contrast:0.5"), ("light", "light:0.3"), ("flat", "noise:6")]
    rows = [arc(rng, "ring_edges_%s_%03d" % (variation, i), variation, look, 1900 + i, i % 2, variation == "flat")
            for i, (variation, look) in enumerate(looks * 2)]
    return rows + milder() + realism()


def milder():
    """Milder contrast: at 0.8 and 0.9 the drawn steps of 170 levels keep 136
    and 153, which the method must find (at 0.5 they keep 85, still above its
    default strength of 0.25, about 64 levels)."""
    rng = np.random.default_rng(29)
    return [arc(rng, "ring_edges_contrast_mild_%03d" % i, "contrast", "contrast:%.1f" % amount, 2900 + i, i % 2)
            for i, amount in enumerate([0.8, 0.9, 0.8, 0.9])]


def realism():
    """Wedges on photographed surfaces (a texture that changes the levels by
    a tenth at most, so it makes no step of its own) and one 2000 x 1500
    frame, the part as a camera sees it close up."""
    rng = np.random.default_rng(31)
    rows = []
    for i, (variation, fw, fh, ground) in enumerate([("textured", 240, 200, "brick"), ("textured", 240, 200, "grass"),
                                                     ("large", 2000, 1500, "camera")]):
        row = arc(rng, "ring_edges_%s_%03d" % (variation, i), variation, "noise:3", 3900 + i, i % 2, fw=fw, fh=fh,
                  big=6.0 if variation == "large" else 1.0)
        row["ground"] = ground
        rows.append(row)
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
