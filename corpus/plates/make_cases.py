#!/usr/bin/python3
"""Writes cases.tsv: licence plates (two or three letters, three or four
digits, one or two letters) in the narrow bold faces plates print, in
scenes; the reader searches the whole picture."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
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


variations.write(os.path.join(variations.here(__file__), "cases.tsv"),
                 ["name", "variation", "face", "size", "text", "paper"] + variations.CAMERA_COLUMNS + ["truth"],
                 variations.rows("plates", 6, fill))
