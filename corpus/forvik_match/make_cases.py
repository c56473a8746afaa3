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
    photographs(rows)
    return rows


def photographs(rows):
    """A pattern cut from one photograph, pasted turned and scaled (within
    the search's angles and scales) into another, and photographs holding
    no copy of the cut, all at the listed defaults (image quality 0.5, ten
    scan lines each way) as a user would run them. Cuts of natural texture
    mostly give too few corners and circles to match; what is answered must
    be right."""
    import numpy as np
    import pattern_scene as ps
    # Scenes with the cut's place and the paste's centre and seed given: a
    # wrong pose was once answered on the first, the second is answered at
    # the wrong scale, the third is found.
    fixed = [("astronaut", "rocket", 80, 80, 48.739, 0.9765, (186.5, 388.5), (388.0, 211.0), 1043),
             ("astronaut", "rocket", 80, 80, -35.559, 1.1533, (291.5, 340.5), (405.0, 112.0), 1051),
             ("astronaut", "rocket", 80, 80, 54.853, 0.8345, (281.5, 354.5), (302.0, 72.0), 1075)]
    for cut, into, pw, ph, a, s, place, (cx, cy), seed in fixed:
        rows.append(dict(name="grey_photo_%03d" % len(rows), variation="photocut", method="grey", photo=into,
                         kind="cutpaste", drawing="cut:%s@%s,%s" % (cut, place[0], place[1]), fw=512, fh=400, cx=cx,
                         cy=cy, pw=pw, ph=ph, angle=a, scale=s, tilt=0.0, camera="noise:3", seed=seed, limit=0.5,
                         quality=0.5, lines=10, truth=ps.truth(400, cx, cy, a, s)))
    scenes = [("page", "camera", 120, 100, -23.4, 1.5), ("coins", "coffee", 120, 100, 20.0, 0.87),
              ("camera", "coins", 100, 80, 143.2, 1.4), ("page", "camera", 96, 80, 61.0, 0.8),
              ("rocket", "astronaut", 100, 80, -120.0, 1.2), ("astronaut", "coffee", 120, 100, 170.0, 0.7)]
    for i, (cut, into, pw, ph, a, s) in enumerate(scenes):
        seed = 130 + i
        src = ps.photo(cut, False)
        place = pc.pick(cut, False, min(src.shape[1], 512), min(src.shape[0], 400), pw, ph, 1, seed)
        fw, fh = 512, 400
        reach = int(np.hypot(pw, ph) / 2 * s) + 2
        rng = np.random.default_rng(seed)
        cx = float(rng.integers(reach, fw - reach)) + (0.5 if pw % 2 == 0 else 0)
        cy = float(rng.integers(reach, fh - reach)) + (0.5 if ph % 2 == 0 else 0)
        rows.append(dict(name="grey_photo_%03d" % len(rows), variation="photocut", method="grey", photo=into,
                         kind="cutpaste", drawing="cut:%s@%s,%s" % (cut, place[0], place[1]), fw=fw, fh=fh, cx=cx,
                         cy=cy, pw=pw, ph=ph, angle=a, scale=s, tilt=0.0, camera="noise:3", seed=seed, limit=0.5,
                         quality=0.5, lines=10, truth=ps.truth(fh, cx, cy, a, s)))
    # The cut is in none of these photographs.
    for i, (cut, into, pw, ph) in enumerate([("astronaut", "rocket", 80, 80), ("page", "camera", 120, 100),
                                             ("coins", "coffee", 120, 100), ("camera", "astronaut", 100, 80),
                                             ("rocket", "page", 96, 80), ("coffee", "coins", 100, 80)]):
        seed = 140 + i
        src = ps.photo(cut, False)
        place = pc.pick(cut, False, min(src.shape[1], 512), min(src.shape[0], 400), pw, ph, 1, seed)
        shape = ps.photo(into, False).shape
        rows.append(dict(name="grey_photo_%03d" % len(rows), variation="photoabsent", method="grey", photo=into,
                         kind="absent", drawing="photo:%s@%s,%s" % (cut, place[0], place[1]),
                         fw=min(shape[1], 512), fh=min(shape[0], 400), cx=0, cy=0, pw=pw, ph=ph, angle=0.0,
                         scale=1.0, tilt=0.0, camera="noise:3", seed=seed, limit=0.5, quality=0.5, lines=10,
                         truth="none"))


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
    pc.write(out, cases(), ["limit", "print", "quality", "lines"])


if __name__ == "__main__":
    main()
