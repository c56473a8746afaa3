"""Writes cases.tsv of gantrel's object detection by colour and by texture.
By colour: discs and squares of one colour (the colour sought) among others
of hues at least 50 degrees away, on neutral grey paper or (variation
"photo") on a grey photograph; variation "red" seeks reds either side of
hue 0. By texture: patches
of printed texture on smooth paper, alone (the border of a plain shape is
texture as well). The shapes are "kind,x,y,size,colour"
(top-down centres; size a radius or a side; colour B:G:R, or "texture").
The truth lists the shapes sought, "x,y,least,most;..." in the modules'
coordinates with the pixel counts an object of that shape may have (a disc
or square of the drawn size, less its antialiased rim or, for texture, the
rim where a 5 x 5 window still reaches the patch)."""
import colorsys
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402

COLUMNS = ["name", "variation", "method", "fw", "fh", "paper", "photo", "shapes", "colour", "camera", "seed", "truth",
           "texture"]
SPECS = [("clean", "-")] * 4 + [("blur", "blur:1"), ("noise", "noise:5"), ("jpeg", "jpeg:60"), ("jpeg", "jpeg:30"),
                                ("contrast", "contrast:0.6"), ("light", "light:0.3")]


def bgr(hue, sat, light):
    r, g, b = colorsys.hls_to_rgb(hue / 360, light, sat)
    return "%d:%d:%d" % (round(b * 255), round(g * 255), round(r * 255))


def place(rng, count, fw, fh):
    """count shapes on a grid of cells, none touching."""
    cells = rng.permutation(12)[:count]
    out = []
    for cell in cells:
        kind = "disc" if rng.integers(0, 2) else "square"
        size = float(rng.uniform(10, 20)) if kind == "disc" else float(rng.uniform(20, 38))
        x = 40 + 80 * (cell % 4) + float(rng.uniform(-8, 8))
        y = 40 + 80 * (cell // 4) + float(rng.uniform(-8, 8))
        out.append((kind, round(x, 2), round(y, 2), round(size, 2)))
    return out


def area(kind, size, grow):
    return math.pi * (size + grow) ** 2 if kind == "disc" else (size + 2 * grow) ** 2


def cases():
    rows = []
    rng = np.random.default_rng(67)
    # Colour labels stuck on grey photographs: no colour there but theirs.
    photos = iter(["camera", "moon", "coins", "brick", "gravel"])
    runs = [(m, s) for m in ("object_detection_by_color", "object_detection_by_texture") for s in SPECS]
    # Reds whose hue range runs over 360 degrees, sought on paper.
    reds = iter([356.0, 3.0])
    runs += [("object_detection_by_color", ("photo", "-"))] * 4 + [("object_detection_by_color", ("red", "-"))] * 2
    for method, (variation, look) in runs:
        photo = next(photos) if variation == "photo" else ""
        fw, fh = 320, 240
        shapes = place(rng, int(rng.integers(3, 7)), fw, fh)
        # A plain shape's border is texture too (a step is no smooth
        # ground): the texture pictures hold only the patches sought.
        sought = int(rng.integers(1, len(shapes))) if method == "object_detection_by_color" else len(shapes)
        hue = next(reds) if variation == "red" else float(rng.uniform(0, 360))
        sat, light = float(rng.uniform(0.55, 0.85)), float(rng.uniform(0.35, 0.6))
        drawn, truth = [], []
        for k, (kind, x, y, size) in enumerate(shapes):
            if method == "object_detection_by_texture":
                colour = "texture"
                lo, hi = 0.9 * area(kind, size, 0), 1.1 * area(kind, size, 2.5)
            elif k < sought:
                colour = bgr(hue, sat, light)
                lo, hi = 0.85 * area(kind, size, 0), 1.15 * area(kind, size, 0)
            else:  # another hue, or a grey shape
                other = (hue + float(rng.uniform(50, 310))) % 360
                colour = bgr(other, sat, light) if rng.integers(0, 3) else "%d:%d:%d" % ((int(light * 255),) * 3)
            drawn.append("%s,%s,%s,%s,%s" % (kind, x, y, size, colour))
            if k < sought:
                truth.append("%.2f,%.2f,%d,%d" % (x, fh - 1 - y, lo, hi))
        rows.append(dict(name="%s_%s_%03d" % (method.split("_")[-1], variation, len(rows)), variation=variation,
                         method=method, fw=fw, fh=fh, paper=int(rng.integers(170, 230)), photo=photo,
                         shapes=";".join(drawn),
                         colour=bgr(hue, sat, light) if method == "object_detection_by_color" else "",
                         camera=look, seed=1400 + len(rows), truth=";".join(truth)))
    return rows + realism(len(rows))


def realism(first):
    """Labels on paper over a photographed surface's texture (a tenth of the
    shade at most, every channel alike): none of the colour sought among
    them (nothing to find: no truth), and a 2000 x 1500 frame of labels seen
    close up; and printed patches seen close up on smooth paper."""
    rng = np.random.default_rng(68)
    rows = []
    for variation, method, fw, fh, texture in (("empty", "object_detection_by_color", 320, 240, "gravel"),
                                               ("large", "object_detection_by_color", 2000, 1500, "camera"),
                                               ("large", "object_detection_by_texture", 2000, 1500, "")):
        k = fw / 320
        shapes = [(kind, round(x * k, 2), round(y * k, 2), round(size * k, 2))
                  for kind, x, y, size in place(rng, int(rng.integers(4, 7)), 320, 240)]
        colour = method == "object_detection_by_color"
        sought = 0 if variation == "empty" else int(rng.integers(1, len(shapes))) if colour else len(shapes)
        hue = float(rng.uniform(0, 360))
        sat, light = float(rng.uniform(0.55, 0.85)), float(rng.uniform(0.35, 0.6))
        drawn, truth = [], []
        for j, (kind, x, y, size) in enumerate(shapes):
            if not colour:
                paint = "texture"
                lo, hi = 0.9 * area(kind, size, 0), 1.1 * area(kind, size, 2.5)
            elif j < sought:
                paint = bgr(hue, sat, light)
                lo, hi = 0.85 * area(kind, size, 0), 1.15 * area(kind, size, 0)
            else:
                other = (hue + float(rng.uniform(50, 310))) % 360
                paint = bgr(other, sat, light) if rng.integers(0, 3) else "%d:%d:%d" % ((int(light * 255),) * 3)
            drawn.append("%s,%s,%s,%s,%s" % (kind, x, y, size, paint))
            if j < sought:
                truth.append("%.2f,%.2f,%d,%d" % (x, fh - 1 - y, lo, hi))
        rows.append(dict(name="%s_%s_%03d" % (method.split("_")[-1], variation, first + len(rows)),
                         variation=variation, method=method, fw=fw, fh=fh, paper=int(rng.integers(170, 230)),
                         photo="", shapes=";".join(drawn), colour=bgr(hue, sat, light) if colour else "",
                         camera="noise:3", seed=1400 + first + len(rows), truth=";".join(truth), texture=texture))
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
