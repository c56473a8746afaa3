#!/usr/bin/python3
"""Writes cases.tsv: licence plates (two or three letters, three or four
digits, one or two letters) in the narrow bold faces plates print, in
scenes; the reader searches the whole picture. After them: plates under a
glint or with worn paint, on textured grounds and in large frames, and
"decoy" plate bodies with no characters (bare, slats, upright bars), and
plates whose groups stand apart by a dash, a dot, a colon or a space,
read without them. Last, some of them drawn again and scaled up whole."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import text  # noqa: E402
import variations  # noqa: E402

FACES = ["DejaVu Sans Condensed Bold", "Nimbus Sans Narrow Bold"]
LETTERS = "ABCDEFGHJKLMNPRSTUVWXYZ"


def fill(row, r, i):
    # A car's body behind the plate, dark or light.
    row.update(face=FACES[i % 2], size=76, paper=[90, 60, 130, 170, 40, 110][i])
    if row["variation"] == "empty":
        return
    def letters(n):
        return "".join(LETTERS[int(k)] for k in r.integers(0, len(LETTERS), n))
    plate = letters(int(r.integers(2, 4))) + "".join(str(d) for d in r.integers(0, 10, int(r.integers(3, 5))))
    plate += letters(int(r.integers(1, 3)))
    if row["variation"] == "scale":
        row["scale"] = [0.6, 0.7, 0.8, 1.2, 1.35, 0.9][i]
    # Plates stand within a few degrees of level, as the reader's scenes do.
    if row["variation"] in ("turn", "photo"):
        row["angle"] = round(float(r.uniform(-12, 12)), 1)
    row.update(text=plate, truth=plate)


def ground_rows():
    """Level plates set into photographs at several places, some in line
    with the photograph's own text or marks just past the plate's rim (a
    page, a wall): what stands beside a plate is not on it."""
    r = variations.generator("plates/ground")
    photos = ["page.png", "camera.png", "page.png", "brick.png", "page.png", "coffee.png", "page.png", "rocket.jpg"]
    rows = []
    for i, photo in enumerate(photos):
        row = {"name": f"ground_{i:02d}", "variation": "ground", "photo": photo, "noise": 2,
               "angle": round(float(r.uniform(-1, 1)), 1), "scale": round(float(r.uniform(0.55, 0.7)), 2),
               "x": int(r.integers(230, 411)), "y": int(r.integers(90, 391))}
        row.update(face=FACES[i % 2], size=76)
        plate = "".join(LETTERS[int(k)] for k in r.integers(0, len(LETTERS), int(r.integers(2, 4))))
        plate += "".join(str(d) for d in r.integers(0, 10, int(r.integers(3, 5))))
        plate += "".join(LETTERS[int(k)] for k in r.integers(0, len(LETTERS), int(r.integers(1, 3))))
        row.update(text=plate, truth=plate)
        rows.append(row)
    return rows


# Plates are flat and not halftone-printed: glints on their sheen, worn
# and dirty paint, on textured grounds, and large frames.
PLAN = [("printed", {"print": "glare"}), ("printed", {"print": "ink"}),
        ("printed", {"print": "glare", "tilt": 15, "ground": 1}), ("printed", {"print": "ink,glare", "ground": 1}),
        ("large", {"print": "glare"}), ("large", {})]


def decoys():
    """Plate bodies with nothing to read: bare, behind a grille's slats,
    and with upright bars where characters would stand."""
    r = variations.generator("plates/decoys")
    rows = []
    for i, kind in enumerate(["blank", "blank", "slats", "bars"]):
        row = {"name": f"decoy_{i:02d}", "variation": "decoy", "decoy": kind, "face": FACES[i % 2], "size": 76,
               "paper": [90, 60, 130, 170][i], "truth": ""}
        row.update(variations.camera("clean", r))
        rows.append(row)
    return rows


def separated():
    """Plates printed with a separator between their groups (a dash, a dot,
    a colon, a space; two dashes on three groups): the text reads without
    it."""
    r = variations.generator("plates/separators")
    rows = []
    for i, sep in enumerate(["-", "-", "-", ".", ":", " ", "-", "-", "-", "."]):
        row = {"name": f"separator_{i:02d}", "variation": "separator", "face": FACES[i % 2], "size": 76,
               "paper": [90, 60, 130, 170, 40, 110][i % 6]}
        row.update(variations.camera("clean", r))
        if i >= 7:
            row["angle"] = round(float(r.uniform(-8, 8)), 1)
        row["scale"] = [0.6, 0.7, 0.8, 0.65, 0.75, 0.6, 0.7, 0.8, 0.65, 0.75][i]
        head = "".join(LETTERS[int(k)] for k in r.integers(0, len(LETTERS), int(r.integers(1, 4))))
        digits = "".join(str(d) for d in r.integers(0, 10, int(r.integers(2, 5))))
        tail = "".join(LETTERS[int(k)] for k in r.integers(0, len(LETTERS), int(r.integers(1, 3))))
        plate = head + sep + digits + (sep if i == 6 else "") + tail
        row.update(text=plate, truth=head + digits + tail)
        rows.append(row)
    return rows


def zoomed(rows):
    """Whole pictures of some plates that read, and of two bare bodies,
    scaled up as a larger camera frame shows them: same truth, larger plate
    in a larger frame."""
    by_name = {row["name"]: row for row in rows}
    out = []
    for name in ["clean_01", "clean_03", "photo_00", "photo_03", "ground_01", "decoy_00", "decoy_03"]:
        zooms = [1.5, 2] if name.startswith("decoy") else [1.25, 1.5, 2]
        for zoom in zooms:
            row = dict(by_name[name], name=f"zoom_{name}_x{int(zoom * 100)}", variation="zoom", of=name, zoom=zoom)
            out.append(row)
    return out


ROWS = variations.rows("plates", 6, fill) + ground_rows() + text.realism("plates", fill, PLAN) + decoys() + separated()
variations.write(os.path.join(variations.here(__file__), "cases.tsv"),
                 ["name", "variation", "face", "size", "text", "paper"] + variations.CAMERA_COLUMNS
                 + ["x", "y", "truth", "decoy"] + text.REALISM_COLUMNS[:3] + ["width", "height", "of", "zoom"],
                 ROWS + zoomed(ROWS))
