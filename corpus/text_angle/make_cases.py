#!/usr/bin/python3
"""Writes cases.tsv: paragraphs of four lines turned within the reader's
range (-40 to 40 degrees); the truth is the turn in [0, 360). The region
is upright within the paragraph, as a user draws it over a page. The
"specks" rows add that many dark specks of dust within the region; the
realistic rows last put the paragraph on curved and printed labels and in a
large frame, turned within the range."""

import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import text  # noqa: E402
import variations  # noqa: E402

FACES = ["DejaVu Sans", "Nimbus Sans", "DejaVu Serif"]
LINES = ["The quick brown fox jumps over", "the lazy dog while five boxing", "wizards jump quickly at dawn",
         "and pack my box with liquor", "Sphinx of black quartz, judge", "my vow; how vexingly quick daft",
         "zebras jump over the fence"]


def fill(row, r, i):
    row.update(face=FACES[i % 3], size=int(r.integers(24, 32)))
    row["region"] = "320,240,220,90,0"
    if row["variation"] == "empty":
        # page.png is a page of text.
        if row["photo"] == "page.png":
            row["photo"] = "brick.png"
        return
    start = int(r.integers(0, len(LINES) - 3))
    row["text"] = "|".join(LINES[start:start + 4])
    if row["variation"] in ("turn", "photo"):
        row["angle"] = round(float(r.uniform(-40, 40)), 1)
    if row["variation"] == "scale":
        row["scale"] = [0.7, 0.8, 1.2, 1.4, 0.75, 1.3][i]
    row["truth"] = f"{seen_angle(row) % 360:g}"


def seen_angle(row):
    """The direction the text's lines show at the paragraph's centre: the
    turn in the plane, or with a tilt, the turn of the tilted lines as the
    camera sees them there (a tilt of 15 degrees about an axis across the
    lines moves it by up to a degree and a half)."""
    angle = float(row["angle"])
    tilt = float(row.get("tilt", "") or 0)
    if not tilt:
        return angle
    # The label's x axis turned out of the plane about the tilt axis
    # (corpus_lib.homography); at the centre the camera keeps its direction.
    axis = math.radians(float(row.get("tilt_axis", "") or 0))
    ax, ay, c = math.cos(axis), math.sin(axis), math.cos(math.radians(tilt))
    u, v = c + (1 - c) * ax * ax, (1 - c) * ax * ay
    # Then turned counter-clockwise as shown, rows running down.
    return round(angle - math.degrees(math.atan2(v, u)), 1)


def specked(count):
    """Level paragraphs (within the camera's upright 3 degrees) with a few
    isolated specks of dust inside the region: specks beside the gaps between
    lines must not pull the direction off."""
    r = variations.generator("text_angle_specks")
    out = []
    for i in range(count):
        row = {"name": f"specks_{i:02d}", "variation": "specks"}
        row.update(variations.camera("clean", r))
        fill(row, r, i)
        row["specks"] = int(r.integers(2, 9))
        out.append(row)
    return out


def realistic(row, r, i):
    """fill() for the realistic rows: the region upright over the
    paragraph's centre wherever the frame puts it."""
    fill(row, r, i)
    height = float(row.get("height", "") or 480)
    x = float(row.get("x", "") or float(row.get("width", "") or 640) / 2)
    y = float(row.get("y", "") or height / 2)
    row["region"] = f"{x:g},{height - y:g},220,90,0"


# No tilt here: the truth is the turn in the plane, which a tilt would
# change as the picture shows it.
PLAN = [("curved", {"curve": 90, "curve_axis": 0}), ("curved", {"curve": 140, "curve_axis": 0}),
        ("curved", {"curve": 100, "curve_axis": 90}), ("printed", {"print": "halftone"}),
        ("printed", {"print": "ink"}), ("printed", {"print": "glare"}),
        ("printed", {"print": "halftone,glare", "curve": 110, "curve_axis": 0, "ground": 1}),
        ("printed", {"print": "ink", "ground": 1}), ("large", {"print": "ink"})]

variations.write(os.path.join(variations.here(__file__), "cases.tsv"),
                 ["name", "variation", "face", "size", "text", "region"] + variations.CAMERA_COLUMNS +
                 ["specks", "truth"] + text.REALISM_COLUMNS,
                 variations.rows("text_angle", 6, fill) + specked(24)
                 + text.realism("text_angle", realistic, PLAN, turn=40))
