"""Writes cases.tsv of kelmar's pattern match (grey and colour), each case
with its truth; run with the system python when the case list changes."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_cases as pc  # noqa: E402
import pattern_scene as ps  # noqa: E402
from pattern_cases import line  # noqa: E402


def turned(rows, *args, angle=0.0, rotation=None, score=0.7, **kw):
    """A case whose allowed rotation spans its angle, as a user would set it."""
    if rotation is None:
        rotation = 0 if angle == 0 else min(180, int(abs(angle)) + 10)
    line(rows, *args, angle=angle, rotation=rotation, score=score, **kw)


def cases():
    rows = []
    grey = ["camera", "astronaut", "coffee", "moon", "chelsea", "rocket", "page", "coins"]
    colour = ["astronaut", "coffee", "chelsea", "rocket"]
    # Exact copies from a few pixels to most of the frame.
    sizes = [(6, 6), (12, 12), (16, 24), (24, 16), (32, 32), (48, 40), (64, 64), (100, 80), (160, 120),
             (240, 200), (360, 300)]
    for i, (pw, ph) in enumerate(sizes):
        for p in (grey[i % len(grey)], grey[(i + 3) % len(grey)]):
            fh = min(ps.photo(p, False).shape[0], 400)
            if ph < fh - 4:
                turned(rows, "copy", "grey", p, "copy", pw, ph)
    for i, (pw, ph) in enumerate(sizes[1::2]):
        turned(rows, "copy", "colour", colour[i % len(colour)], "copy", pw, ph)
    # Turns at any angle, within an allowed rotation around them, and whole turns.
    turns = [3.7, -8.2, 12.5, 27.3, -27.3, 27.1, 27.2, 27.4, 45.0, -61.6, 90.0, 133.6, -152.9, 180.0]
    for i, a in enumerate(turns):
        turned(rows, "turn", "grey", grey[i % 5], "turn", 48 + 8 * (i % 4), 40 + 8 * (i % 3), angle=a)
    for i, a in enumerate([11.3, -33.3, 98.6]):
        turned(rows, "turn", "colour", colour[i % 4], "turn", 56, 48, angle=a)
    for i, a in enumerate([0.0, 71.4, -118.2]):
        turned(rows, "wholeturn", "grey", grey[i + 1], "turn", 64, 48, angle=a, rotation=180)
    # Scale: the method searches one scale, so small changes only.
    for i, s in enumerate([0.9, 0.95, 1.05, 1.1]):
        turned(rows, "scale", "grey", grey[i], "turn", 64, 64, scale=s)
    # A camera tilted up to 20 degrees.
    for i, t in enumerate([5, 10, 15, 20]):
        turned(rows, "perspective", "grey" if i % 2 == 0 else "colour", (grey if i % 2 == 0 else colour)[i],
             "turn", 72, 56, tilt=t)
    # Photometric variations of the frame; the pattern stays clean.
    for look in ["blur:1", "blur:2.5", "noise:6", "noise:16", "jpeg:60", "jpeg:25", "contrast:0.4",
                 "contrast:0.2", "light:0.4", "light:0.7", "clutter:12", "clutter:30"]:
        variation = look.split(":")[0]
        for j, (p, m) in enumerate([(grey[len(rows) % 6], "grey"), (colour[len(rows) % 4], "colour")]):
            turned(rows, variation, m, p, "copy" if j == 0 else "turn", 48, 48, angle=0 if j == 0 else 17.5,
                 camera=look)
    # Drawings pasted into photographs: sharp shapes, words, smooth textures.
    for i, (d, a) in enumerate([("shapes", 0.0), ("shapes", 33.0), ("word", 0.0), ("word", 27.3),
                                ("word", -90.0), ("texture", 0.0), ("texture", 14.0), ("shapes", 121.0)]):
        for m, p in (("grey", grey[i % 6]), ("colour", colour[i % 4])):
            pw, ph = (90, 30) if d == "word" else (56, 56)
            turned(rows, "paste", m, p, "paste", pw, ph, angle=a, drawing=d)
    # Pictures without the pattern: an answer there is wrong.
    absent = [("camera", "astronaut"), ("moon", "coins"), ("coins", "camera"), ("page", "shapes"),
              ("rocket", "word"), ("astronaut", "rocket"), ("coffee", "astronaut"), ("chelsea", "shapes"),
              ("rocket", "word")]
    for i, (p, d) in enumerate(absent):
        m = "colour" if i > 4 else "grey"
        rotation = 0 if i % 2 else 45
        if d not in ("shapes", "word", "texture"):
            d = pc.absent_cut(p, m == "colour", d, 48, 40, rotation, 2000 + i)
        turned(rows, "absent", m, p, "absent", 48, 40, drawing=d, rotation=rotation, at=(100.0, 100.0),
             score=pc.ABSENT_SCORE)
    # Every tenth of a degree: words pasted into photographs and objects of
    # turned photographs, where a search between its angle steps may lose them.
    for k in range(10):
        turned(rows, "tenths", "grey", grey[k % 6], "paste", 90, 30, angle=27.0 + k / 10, drawing="word")
        turned(rows, "tenths", "grey", grey[(k + 3) % 6], "turn", 64, 48, angle=41.0 + k / 10)
    realism(rows)
    decoys(rows)
    return rows


def decoys(rows):
    """The pattern pasted with look-alikes beside it at its angle: its mirror
    images and another drawing of its kind. The match is the copy itself."""
    for i, (m, p, d, a, at, looks) in enumerate([
            ("grey", "camera", "word", 0.0, (150.5, 120.5), "mirror@370,120;other@150,300"),
            ("grey", "coffee", "shapes", 0.0, (380.0, 280.0), "hmirror@130,280;other@380,110"),
            ("colour", "astronaut", "word", 0.0, (140.5, 300.5), "hmirror@370,300;mirror@140,110"),
            ("grey", "moon", "word", 20.0, (330.5, 250.5), "hmirror@120,110;mirror@130,300"),
            ("colour", "coffee", "shapes", -15.0, (150.0, 130.0), "mirror@360,130;hmirror@360,300"),
            ("grey", "astronaut", "shapes", 35.0, (360.0, 120.0), "hmirror@130,250;other@360,300")]):
        pw, ph = (90, 30) if d == "word" else (56, 56)
        kw = {"decoys": looks}
        if a:
            kw["rotation"] = int(abs(a)) + 10
        turned(rows, "decoy", m, p, "paste", pw, ph, angle=a, drawing=d, at=at, seed=3100 + i, **kw)


def realism(rows):
    """Drawings printed (through a halftone screen, with uneven ink, under a
    glint of light) on photographed surfaces and photographed; 2000 x 1500
    frames; and look-alikes: another drawing of the same style printed the
    same way where the pattern is not."""
    for i, (m, ground, d, look, a, cam) in enumerate([
            ("grey", "brick", "shapes", "halftone", 0.0, "noise:3"),
            ("colour", "gravel", "texture", "halftone", 18.0, "noise:3"),
            ("grey", "grass", "word", "ink", -12.0, "blur:1"),
            ("colour", "brick", "shapes", "ink", 35.0, "noise:3"),
            ("grey", "gravel", "texture", "glare", 0.0, "jpeg:60"),
            ("colour", "grass", "word", "halftone,glare", 7.5, "noise:3"),
            ("grey", "brick", "word", "ink,glare", 63.0, "noise:3"),
            ("grey", "grass", "shapes", "halftone", -24.0, "noise:3")]):
        pw, ph = (90, 30) if d == "word" else (56, 56)
        turned(rows, "printed", m, ground, "paste", pw, ph, angle=a, drawing=d, camera=cam, seed=3000 + i,
               print=look)
    turned(rows, "large", "grey", "gravel", "paste", 160, 140, angle=22.0, drawing="shapes", camera="noise:3",
           seed=3010, size=(2000, 1500), print="halftone")
    turned(rows, "large", "colour", "brick", "paste", 240, 80, angle=0.0, drawing="word", camera="noise:3",
           seed=3011, size=(2000, 1500), print="ink")
    for i, (m, ground, d, look) in enumerate([("grey", "gravel", "shapes", "halftone"),
                                               ("colour", "grass", "word", "ink"),
                                               ("grey", "brick", "texture", "halftone,glare")]):
        pw, ph = (90, 30) if d == "word" else (56, 56)
        turned(rows, "absent", m, ground, "absent", pw, ph, drawing="other:" + d, rotation=20, at=(260.0, 180.0),
               camera="noise:3", seed=3020 + i, print=look)
    turned(rows, "absent", "grey", "gravel", "absent", 160, 140, drawing="other:shapes", rotation=30,
           at=(1200.0, 700.0), camera="noise:3", seed=3030, size=(2000, 1500), print="halftone")


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cases.tsv")
    pc.write(out, cases(), ["rotation", "score", "print", "decoys"])


if __name__ == "__main__":
    main()
