"""Writes cases.tsv of ilvant's geometric frame operations (rotate by any
angle, translate, crop, downsample, oversample and resize in the three
interpolations) on grey and colour photographs cut to odd sizes, on
frames of one row and one column and on photographs enlarged to a camera's
frame; fractional offsets are judged away from
the row and column the shifted frame covers only in part. The truth is the
picture draw.py's oracle computes beside the input (compared pixel for
pixel, B, G and R). Inputs as in the filters family: "name=v[,v...]" cells
separated by ";"; positions (the centre, the offset, the region) are in
frame coordinates, memory rows counted from the bottom line."""
import os
import sys

OPS = [("rotate", "Angle=27.3"), ("rotate", "Angle=-63.8"), ("rotate", "Angle=90"), ("rotate", "Angle=181.4"),
       ("rotate", "Angle=0.7"), ("rotate", "Angle=33;Rotation center=20.5,17.25"),
       ("rotate", "Angle=41.5;Crop=0"), ("rotate", "Angle=-117.2;Crop=0"),
       ("translate", "Offset=7,-4"), ("translate", "Offset=-13,9"),
       ("translate", "Offset=2.3,-5.6"), ("translate", "Offset=-7.85,3.2"), ("translate", "Offset=0.4,0"),
       ("crop", "Region=40.3,30.6,31.7,21.2,0"), ("crop", "Region=5,70,60,43.9,0"),
       ("downsample", "X axis - coefficient of decrease=2;Y axis - coefficient of decrease=3"),
       ("downsample", "X axis - coefficient of decrease=5;Y axis - coefficient of decrease=1"),
       ("oversample", "X axis - coefficient of increase=2;Y axis - coefficient of increase=3;Type of interpolation=0"),
       ("oversample", "X axis - coefficient of increase=3;Y axis - coefficient of increase=2;Type of interpolation=1"),
       ("oversample", "X axis - coefficient of increase=2;Y axis - coefficient of increase=2;Type of interpolation=2"),
       ("resize", "New width=61;New depth=97;Type of interpolation=0"),
       ("resize", "New width=150;New depth=41;Type of interpolation=1"),
       ("resize", "New width=43;New depth=29;Type of interpolation=1"),
       ("resize", "New width=131;New depth=117;Type of interpolation=2"),
       ("resize", "New width=37;New depth=53;Type of interpolation=2")]
CUTS = [("astronaut", 51, 37, 97, 71), ("coffee", 23, 11, 83, 61), ("camera", 100, 60, 64, 1),
        ("chelsea", 5, 9, 1, 47)]
THIN_OPS = [("rotate", "Angle=12.5"), ("resize", "New width=91;New depth=5;Type of interpolation=1"),
            ("resize", "New width=7;New depth=3;Type of interpolation=2"),
            ("oversample", "X axis - coefficient of increase=3;Y axis - coefficient of increase=3;"
                           "Type of interpolation=0")]
# Frames of a camera's size, where the operations split the rows between
# threads: a photograph enlarged to cover them, with the camera's noise.
LARGE = [("rotate", "Angle=27.3", "32", ("coffee", 0, 0, 2048, 1536)),
         ("resize", "New width=1280;New depth=720;Type of interpolation=2", "8", ("astronaut", 0, 0, 1920, 1080))]
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402

COLUMNS = ["name", "variation", "module", "op", "inputs", "depth", "photo", "x", "y", "w", "h", "truth"]


def row(rows, variation, op, inputs, depth, cut):
    photo, x, y, w, h = cut
    rows.append(dict(name="%s_%s_%03d" % (op, depth, len(rows)), variation=variation, module="ilvant", op=op,
                     inputs=inputs, depth=depth, photo=photo, x=x, y=y, w=w, h=h, truth="picture"))


def cases():
    rows = []
    for i, (op, inputs) in enumerate(OPS):
        mode = "" if "interpolation" not in inputs else "_" + ("nearest", "bilinear", "bicubic")[int(inputs[-1])]
        for depth, cut in (("8", CUTS[i % 2]), ("32", CUTS[(i + 1) % 2])):
            row(rows, op + mode, op, inputs, depth, cut)
    for op, inputs in THIN_OPS:
        for cut in CUTS[2:]:
            row(rows, "thin", op, inputs, "8", cut)
    for op, inputs, depth, cut in LARGE:
        row(rows, "large", op, inputs, depth, cut)
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
