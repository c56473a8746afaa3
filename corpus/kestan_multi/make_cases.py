"""Writes cases.tsv of kestan's multiple-object and file-based searches.

Objects are cut from photographs ("A", "B": photo@cx,cy,w,h) and pasted into
another photograph, several copies of one object or one copy each of two,
turned and scaled; the objects' descriptors are saved (to a descriptor file
or a data object) from the cut alone, then searched for in the scene with
the saved objects listed as in `search` (one entry per copy wanted: "A,A,A"
finds up to three copies of A). The truth: every copy as object:x,y,angle,
scale in the module's coordinates (rows counted from the frame's bottom
line), ";"-separated; "none" where nothing listed is in the scene. The
keypoint search ("keypoint_file") answers single saved keypoints found
again: each must lie on a copy."""
import os
import sys

OBJECTS = {"A": "astronaut@250,160,110,100", "B": "coins@150,160,120,100", "C": "chelsea@260,150,100,90"}
FW, FH = 512, 400

# variation, method, scene photograph, search list, objects listed as placed
# (object, x, y in the picture, angle, scale), camera
CASES = [
    ("file_single", "file", "brick", "A", [("A", 180, 150, 0, 1.0)], "-"),
    ("file_single", "file", "grass", "B", [("B", 320, 240, 35.5, 1.0)], "-"),
    ("file_single", "file", "gravel", "C", [("C", 250, 200, -12.0, 1.15)], "noise:5"),
    ("copies", "multi_file", "brick", "A,A", [("A", 130, 120, 0, 1.0), ("A", 370, 280, 90.0, 1.0)], "-"),
    ("copies", "multi_file", "grass", "B,B,B",
     [("B", 110, 100, 0, 1.0), ("B", 390, 110, -25.0, 1.0), ("B", 250, 300, 160.0, 0.9)], "-"),
    ("copies", "multi_data", "gravel", "C,C",
     [("C", 140, 280, 15.0, 1.0), ("C", 370, 120, -70.0, 1.1)], "-"),
    ("copies", "multi_data", "moon", "A,A,A",
     [("A", 100, 110, 0, 1.0), ("A", 400, 120, 45.0, 1.0), ("A", 260, 300, 200.0, 1.0)], "noise:4"),
    ("two_objects", "multi_file", "brick", "A,B", [("A", 150, 130, 10.0, 1.0), ("B", 360, 270, -20.0, 1.0)], "-"),
    ("two_objects", "multi_data", "grass", "B,C", [("B", 380, 120, 0, 1.0), ("C", 140, 280, 60.0, 1.0)], "-"),
    ("two_objects", "multi_data", "gravel", "A,C",
     [("A", 130, 290, 120.0, 0.9), ("C", 380, 140, 0, 1.0)], "blur:1"),
    ("copies", "multi_file", "moon", "C,C",
     [("C", 130, 130, 20.0, 0.85), ("C", 380, 260, -110.0, 1.2)], "jpeg:45"),
    ("two_objects", "multi_file", "grass", "C,A", [("A", 360, 130, 0, 0.8), ("C", 150, 270, 95.0, 1.0)], "light:0.5"),
    ("fewer_listed", "multi_data", "brick", "A",
     [("A", 130, 120, 0, 1.0), ("A", 370, 280, 30.0, 1.0)], "-"),
    ("absent", "multi_file", "grass", "A,A", [("B", 250, 200, 0, 1.0)], "-"),
    ("absent", "multi_data", "gravel", "C", [], "-"),
    ("absent", "file", "moon", "B", [("A", 250, 200, 20.0, 1.0)], "-"),
    ("keypoints", "keypoint_file", "brick", "A", [("A", 200, 180, 0, 1.0)], "-"),
    ("keypoints", "keypoint_file", "grass", "C", [("C", 130, 120, 30.0, 1.0), ("C", 380, 270, -45.0, 1.0)], "-"),
    ("keypoints", "keypoint_file", "gravel", "B", [("B", 260, 210, 75.0, 1.1)], "noise:4"),
    ("absent", "keypoint_file", "brick", "C", [("A", 250, 200, 0, 1.0)], "-"),
]
# Printed objects (halftone, a glint of light: the objects as printed on
# packaging, each copy printed on its own) on photographed surfaces, and one
# 2000 x 1500 frame seen closer: as CASES, then the looks and the frame size.
PRINTED = [
    ("printed", "multi_file", "gravel", "A,A", [("A", 130, 130, 0, 1.0), ("A", 370, 270, -40.0, 1.0)], "noise:3",
     "halftone", (FW, FH)),
    ("printed", "multi_data", "brick", "B,C", [("B", 140, 270, 25.0, 1.0), ("C", 370, 130, 0, 1.0)], "noise:3",
     "glare", (FW, FH)),
    ("large", "multi_file", "grass", "A,C", [("A", 600, 500, 20.0, 1.0), ("C", 1400, 1000, -35.0, 1.2)], "noise:3",
     "", (2000, 1500)),
    ("large", "file", "gravel", "A", [("A", 1300, 600, 25.0, 1.5), ("C", 500, 1000, 0, 1.5)], "noise:3", "glare",
     (2000, 1500)),
    ("printed", "file", "grass", "C", [("C", 250, 200, 15.0, 1.0)], "noise:3", "glare", (FW, FH)),
    ("printed", "file", "brick", "A", [("A", 250, 200, -20.0, 1.0)], "noise:3", "halftone", (FW, FH)),
]
# Frames with nothing in them at all, a blank one and one of noise: a search
# of the listed objects finds none of them there.
BLANK = [
    ("blank", "multi_data", "plain", "A", [], "-"),
    ("blank", "multi_data", "plain", "A,C", [], "noise:30"),
]
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402

COLUMNS = ["name", "variation", "method", "photo", "fw", "fh", "objects", "placed", "search", "camera", "seed", "truth",
           "print"]


def cases():
    rows = []
    plan = [c + ("", (FW, FH)) for c in CASES] + PRINTED + [c + ("", (FW, FH)) for c in BLANK]
    for i, (variation, method, photo, search, placed, camera, look, (fw, fh)) in enumerate(plan):
        wanted = set(search.split(","))
        truth = ";".join("%s:%.2f,%.2f,%.2f,%.3f" % (o, x, fh - 1 - y, a, s) for o, x, y, a, s in placed if o in wanted)
        used = sorted(wanted | {p[0] for p in placed})
        rows.append(dict(name="%s_%02d" % (variation, i), variation=variation, method=method, photo=photo, fw=fw, fh=fh,
                         objects=";".join("%s=%s" % (o, OBJECTS[o]) for o in used),
                         placed=";".join("%s:%g,%g,%g,%g" % p for p in placed), search=search, camera=camera,
                         seed=2000 + i, truth=truth or "none", print=look))
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
