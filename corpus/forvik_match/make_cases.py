"""Writes cases.tsv of forvik's geometric match, each case with its truth;
run with the system python when the case list changes. The method matches
shapes by their borders, so its patterns are drawn parts (light polygons
with a hole) on a dark ground or pasted into photographs; it searches every
angle and scales from half to twice the pattern."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_cases as pc  # noqa: E402
from pattern_cases import line  # noqa: E402


def part(rows, variation, photo, kind="paste", pw=120, ph=100, drawing="part", **kw):
    # A picture without the pattern asks that most of the pattern's elements
    # match (another part of the same style shares a few of them).
    limit = 0.8 if kind == "absent" else 0.5
    line(rows, variation, "grey", photo, kind, pw, ph, drawing=drawing, limit=limit, **kw)


def cases():
    rows = []
    for i, (pw, ph) in enumerate([(40, 36), (80, 64), (120, 100), (200, 160)]):
        part(rows, "copy", "plain", pw=pw, ph=ph, seed=10 + i)
    for i, a in enumerate([7.5, 37.0, 128.0, -62.3, 181.0, 27.3]):
        part(rows, "turn", "plain", angle=a, seed=20 + i)
    for i, (a, s) in enumerate([(0.0, 0.6), (0.0, 1.3), (215.0, 0.6), (300.0, 1.8), (45.0, 0.8)]):
        part(rows, "scale", "plain", angle=a, scale=s, seed=30 + i)
    for i, look in enumerate(["blur:1.5", "blur:3", "noise:8", "noise:20", "jpeg:40", "jpeg:15", "contrast:0.35",
                              "light:0.6", "clutter:10", "clutter:25"]):
        part(rows, look.split(":")[0], "plain", angle=17.0 * i, camera=look, seed=40 + i)
    for i, p in enumerate(["camera", "coffee", "astronaut", "rocket", "page"]):
        part(rows, "photo", p, angle=23.0 * i - 40, scale=0.9, seed=60 + i)
    # Pictures without the pattern: another part, and the pattern's mirror image.
    for i in range(3):
        part(rows, "absent", "plain", kind="absent", drawing="other:part", angle=25.0 * i, seed=70 + i,
             at=(250.0, 200.0))
        part(rows, "absent", "plain", kind="absent", drawing="mirror:part", angle=40.0 * i, seed=80 + i,
             at=(250.0, 200.0))
    # Milder noise and contrast, which it reads, so that a loss there shows.
    for i, look in enumerate(["noise:3", "noise:5", "contrast:0.7", "contrast:0.55"]):
        part(rows, look.split(":")[0], "plain", angle=17.0 * i + 5, camera=look, seed=90 + i)
    realism(rows)
    return rows


def realism(rows):
    """Parts lying on photographed surfaces (only the part laid down, on
    the surface's own texture), under a glint of light, a drawing of a part
    printed through a halftone screen, one 2000 x 1500 frame, and parts that
    are not the pattern lying on the same surfaces."""
    for i, (ground, look, a, s) in enumerate([("gravel", "cutout", 30.0, 1.0), ("brick", "cutout", -50.0, 0.8),
                                              ("grass", "cutout,glare", 75.0, 1.0),
                                              ("gravel", "cutout,glare", 160.0, 1.2),
                                              ("page", "halftone", 12.0, 0.7), ("brick", "halftone", -95.0, 1.0)]):
        part(rows, "ground" if look == "cutout" else look.split(",")[-1], ground, angle=a, scale=s,
             camera="noise:3", seed=100 + i, print=look)
    part(rows, "large", "gravel", pw=200, ph=160, angle=33.0, scale=1.5, camera="noise:3", seed=110,
         size=(2000, 1500), print="cutout,glare")
    part(rows, "absent", "gravel", kind="absent", drawing="other:part", angle=20.0, camera="noise:3", seed=111,
         at=(250.0, 200.0), print="cutout")
    part(rows, "absent", "brick", kind="absent", drawing="mirror:part", angle=-35.0, camera="noise:3", seed=112,
         at=(250.0, 200.0), print="cutout,glare")
    # The same looks on the plain dark ground, which it reads, so that a loss there shows.
    for i, (look, a) in enumerate([("cutout,glare", 55.0), ("halftone", -20.0)]):
        part(rows, look.split(",")[-1], "plain", angle=a, camera="noise:3", seed=120 + i, print=look)


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cases.tsv")
    pc.write(out, cases(), ["limit", "print"])


if __name__ == "__main__":
    main()
