"""Writes cases.tsv of kestan's feature match, each case with its truth; run
with the system python when the case list changes. The pattern picture is
the object whose features are saved; the frame holds it at any angle and
scale. The GPU runs in software here: few cases. The "region" cases save
the features from a region drawn round the pattern pasted in a photograph
(the "save_in" cell)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_cases as pc  # noqa: E402
from pattern_cases import line  # noqa: E402


def cases():
    rows = []
    m = "grey"
    for p, (pw, ph) in (("astronaut", (96, 96)), ("coffee", (160, 120)), ("rocket", (240, 200))):
        line(rows, "copy", m, p, "copy", pw, ph)
    for i, a in enumerate([27.3, -61.6, 133.0, 180.0]):
        line(rows, "turn", m, ["camera", "astronaut", "coffee", "chelsea"][i], "turn", 120, 100, angle=a)
    for i, (a, s) in enumerate([(0.0, 0.75), (0.0, 1.3), (40.0, 0.85)]):
        line(rows, "scale", m, ["astronaut", "camera", "rocket"][i], "turn", 110, 100, angle=a, scale=s)
    for i, t in enumerate([10, 20]):
        line(rows, "perspective", m, ["coffee", "astronaut"][i], "turn", 120, 100, tilt=t)
    for i, look in enumerate(["blur:2", "noise:12", "jpeg:25", "contrast:0.35", "light:0.6", "clutter:20"]):
        line(rows, look.split(":")[0], m, ["astronaut", "camera", "coffee", "rocket", "chelsea", "astronaut"][i],
             "turn", 120, 100, angle=15.0 * i, camera=look)
    for i, d in enumerate(["texture", "shapes", "word"]):
        line(rows, "paste", m, ["camera", "coffee", "rocket"][i], "paste", 120, 100 if d != "word" else 40,
             angle=35.0 * i - 20, drawing=d)
    line(rows, "absent", m, "camera", "absent", 120, 100, at=(200.0, 200.0),
         drawing=pc.absent_cut("camera", False, "astronaut", 120, 100, 0, 4000))
    line(rows, "absent", m, "coffee", "absent", 120, 100, drawing="texture", at=(200.0, 200.0))
    # Milder contrast, which it reads, so that a loss there shows.
    for i, look in enumerate(["contrast:0.7", "contrast:0.55"]):
        line(rows, "contrast", m, ["camera", "coffee"][i], "turn", 120, 100, angle=20.0 * i + 10, camera=look)
    # Features saved from a region of a photograph the pattern is pasted in
    # ("save_in": the photograph and the pasted pattern's top-left corner).
    for i, (ground, x0, y0) in enumerate([("brick", 150, 90), ("gravel", 60, 200)]):
        line(rows, "region", m, ["astronaut", "chelsea"][i], "turn", 120, 100, angle=-35.0 + 70 * i)
        rows[-1]["save_in"] = "%s,%d,%d" % (ground, x0, y0)
    realism(rows, m)
    # A region turned with the pattern in it, off the photograph's centre: the
    # saved reference is the turned region, and the keypoints' places in it.
    for i, (ground, x0, y0, turn) in enumerate([("grass", 220, 40, 30.0), ("brick", 40, 170, -115.0)]):
        line(rows, "region", m, ["coffee", "camera"][i], "turn", 120, 100, angle=[50.0, -20.0][i])
        rows[-1]["save_in"] = "%s,%d,%d,%g" % (ground, x0, y0, turn)
    # Round objects that look the same turned (a coin, alike coins beside
    # it): a pose turned onto the object's twin is no find.
    for cx, cy in ((349.5, 187.5), (46.5, 259.5)):
        line(rows, "symmetric", m, "coins", "copy", 64, 64, at=(cx, cy))
    # Small cuts of a drawn ring's arc: the ring's other side, turned, is the
    # arc's twin; the cut is found in place, or refused, never the twin.
    for cx, cy in ((201.5, 167.5), (237.5, 143.5), (273.5, 167.5)):
        line(rows, "symmetric", m, "scene_grey", "copy", 64, 64, at=(cx, cy))
    # Larger cuts that hold most of the ring: a quarter or half turn about
    # its centre shows nearly the same picture, and the pairs may favour it.
    for cx, cy in ((239.5, 154.5), (224.5, 154.5), (209.5, 184.5)):
        line(rows, "symmetric", m, "scene_grey", "copy", 80, 80, at=(cx, cy))
    return rows


def realism(rows, m):
    """Drawings printed (halftone, uneven ink, a glint of light) on
    photographed surfaces and photographed, one 2000 x 1500 frame, and a
    look-alike: another drawing of the same style printed where the pattern
    is not."""
    for i, (ground, d, look, a, s) in enumerate([("brick", "texture", "halftone", 25.0, 1.0),
                                                 ("gravel", "shapes", "ink", -40.0, 1.0),
                                                 ("grass", "texture", "halftone,glare", 70.0, 0.9)]):
        line(rows, "printed", m, ground, "paste", 120, 100, angle=a, scale=s, drawing=d, camera="noise:3",
             seed=3000 + i, print=look)
    line(rows, "large", m, "brick", "paste", 240, 200, angle=30.0, scale=1.5, drawing="shapes", camera="noise:3",
         seed=3003, size=(2000, 1500), print="halftone")
    line(rows, "absent", m, "gravel", "absent", 120, 100, drawing="other:shapes", camera="noise:3", seed=3004,
         at=(250.0, 200.0), print="halftone")


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cases.tsv")
    rows = cases()
    pc.write(out, rows, ["save_in", "print"])


if __name__ == "__main__":
    main()
