"""Writes cases.tsv of the frame and filter operations: each operation on a
grey and a colour photograph cut to odd sizes, on frames of one row and
one column and on photographs enlarged to a camera's frame; the truth is the picture draw.py's oracle computes beside the
input (compared pixel for pixel, B, G and R)."""
import os
import sys

OPS = [("ilvant", "rotate_90_right", ""), ("ilvant", "rotate_90_left", ""), ("ilvant", "rotate_180", ""),
       ("ilvant", "flip_horizontal", ""), ("ilvant", "flip_vertical", ""), ("ilvant", "inverse", ""),
       ("ilvant", "add_const", "0.2"), ("ilvant", "add_const", "-0.55"), ("ilvant", "mult_const", "1.3"),
       ("ilvant", "mult_const", "0.45"), ("jorvel", "median", "1"), ("jorvel", "median", "3"),
       ("jorvel", "minimum", "1"), ("jorvel", "minimum", "2"), ("jorvel", "maximum", "1"), ("jorvel", "maximum", "3"),
       ("ilvant", "simple_threshold", "0.45"), ("ilvant", "simple_threshold", "0.7"),
       ("gantrel", "simple_threshold_region", "0.45"), ("gantrel", "simple_threshold_region", "0.62"),
       ("jorvel", "extreme", "1"), ("jorvel", "extreme", "2"), ("jorvel", "minimum", "2:0.5"),
       ("jorvel", "maximum", "1:0.25")]
# The histogram rules read grey values; a colour frame's grey is another definition.
GREY_ONLY = [("gantrel", "get_threshold", "0.3"), ("gantrel", "get_threshold", "0.75"),
             ("gantrel", "bimodal_threshold", ""), ("gantrel", "bimodal_threshold", "")]
CUTS = [("astronaut", 51, 37, 157, 103), ("coffee", 23, 11, 203, 151), ("camera", 100, 60, 64, 1),
        ("chelsea", 5, 9, 1, 47)]
THIN = [("jorvel", "median", "2"), ("jorvel", "minimum", "2"), ("ilvant", "rotate_90_right", ""),
        ("ilvant", "flip_vertical", "")]
# Frames of a camera's size, where the operations split the rows between
# threads: a photograph enlarged to cover them, with the camera's noise.
LARGE = [("jorvel", "median", "1", "8", ("astronaut", 0, 0, 1920, 1080)),
         ("ilvant", "rotate_90_right", "", "32", ("coffee", 0, 0, 2048, 1536))]
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402

COLUMNS = ["name", "variation", "module", "op", "value", "intensity", "depth", "photo", "x", "y", "w", "h", "truth"]


def cases():
    rows = []
    for i, (module, op, value) in enumerate(OPS):
        value, _, intensity = value.partition(":")  # a rank filter's blend with the input, when not 1
        for depth, (photo, x, y, w, h) in (("8", CUTS[i % 2]), ("32", CUTS[(i + 1) % 2])):
            rows.append(dict(name="%s_%s_%03d" % (op, depth, len(rows)), variation=op, module=module, op=op,
                             value=value, intensity=intensity, depth=depth, photo=photo, x=x, y=y, w=w, h=h,
                             truth="picture"))
    for i, (module, op, value) in enumerate(GREY_ONLY):
        photo, x, y, w, h = CUTS[i % 2]
        rows.append(dict(name="%s_8_%03d" % (op, len(rows)), variation=op, module=module, op=op, value=value,
                         intensity="", depth="8", photo=photo, x=x, y=y, w=w, h=h, truth="picture"))
    # Frames of one row and one column, where the windows are clipped the most.
    for module, op, value in THIN:
        for photo, x, y, w, h in CUTS[2:]:
            rows.append(dict(name="%s_thin_%03d" % (op, len(rows)), variation="thin", module=module, op=op,
                             value=value, intensity="", depth="8", photo=photo, x=x, y=y, w=w, h=h, truth="picture"))
    for module, op, value, depth, (photo, x, y, w, h) in LARGE:
        rows.append(dict(name="%s_large_%03d" % (op, len(rows)), variation="large", module=module, op=op,
                         value=value, intensity="", depth=depth, photo=photo, x=x, y=y, w=w, h=h, truth="picture"))
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
