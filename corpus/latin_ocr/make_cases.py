#!/usr/bin/python3
"""Writes cases.tsv: one line of capitals and digits as labels print them
(lot numbers, dates, codes) in DejaVu Sans and Nimbus Sans at 40 to 56
pixels, read with the selection of capitals and digits; the region is drawn
around the line, turned with it. After the camera's variations come labels
as printed and curved (text.realism) and "marks": lines of symbols in the
text's size and stroke, where no letter or digit is there to read; and
"faces": clean lines in monospaced and other faces."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import text  # noqa: E402
import variations  # noqa: E402

FACES = ["DejaVu Sans", "Nimbus Sans", "DejaVu Sans Bold"]
WORDS = ["LOT", "EXP", "REF", "SN", "BATCH", "CODE", "NET", "MFG", "TYPE", "PART"]
CAPS = "ABCDEFGHKLMPSTUVWXYZ"
# Marks with no letter or digit in their shape.
MARKS = "\u25a0\u25cf\u25b2\u25c6\u2605\u2192\u2261\u2666\u25bc\u2663"


def fill(row, r, i):
    face = FACES[i % 3]
    size = int(r.integers(40, 57))
    row.update(face=face, size=size, selection=3)
    if row["variation"] == "empty":
        # No scraps of text: they would be text to read.
        row["clutter"] = 0
        # page.png is a page of text.
        if row["photo"] == "page.png":
            row["photo"] = "brick.png"
        row["region"] = "320,240,400,100,0"
        return
    word = WORDS[int(r.integers(0, len(WORDS)))]
    tail = "".join(CAPS[int(k)] if k < 5 else str(int(k) % 10) for k in r.integers(0, 15, int(r.integers(3, 6))))
    line = f"{word} {tail}"
    if row["variation"] == "scale":
        row["scale"] = [0.6, 0.75, 1.3, 1.5, 0.7, 1.2][i]
    row.update(text=line, truth=line)
    label = text.text_label([line], face, size)
    text.region(row, label.shape[1], label.shape[0], size * 0.2)


def marks(i, r):
    """A line of marks a label prints beside its text (squares, discs,
    triangles, diamonds, stars, arrows, bars), in the text's size and
    stroke: no letter or digit is there to read."""
    size = int(r.integers(40, 57))
    line = " ".join("".join(MARKS[int(k)] for k in r.integers(0, len(MARKS), int(r.integers(2, 5))))
                    for _ in range(2))
    row = {"name": f"marks_{i:02d}", "variation": "marks", "face": "DejaVu Sans", "size": size, "selection": 3,
           "text": line, "truth": ""}
    row.update(variations.camera("clean", r))
    label = text.text_label([line], "DejaVu Sans", size)
    text.region(row, label.shape[1], label.shape[0], size * 0.2)
    return row


def faces(i, r):
    """A clean line in a monospaced or another face at 30 to 40 pixels, many
    with an O or a 0 in them: a monospaced O is as narrow as its capitals."""
    face = ["DejaVu Sans Mono", "Nimbus Mono", "DejaVu Sans Mono", "DejaVu Sans Condensed Bold", "DejaVu Serif",
            "Nimbus Sans Bold", "DejaVu Sans Mono", "Nimbus Mono"][i % 8]
    size = int(r.integers(30, 41))
    word = ["HELLO", "LOT", "CODE", "STOP", "DOOR", "BOX", "ROOM", "OK"][int(r.integers(0, 8))]
    tail = "".join(CAPS[int(k)] if k < 5 else str(int(k) % 10) for k in r.integers(0, 15, int(r.integers(2, 5))))
    line = f"{word} {tail}"
    row = {"name": f"faces_{i:02d}", "variation": "faces", "face": face, "size": size, "selection": 3,
           "text": line, "truth": line}
    row.update(variations.camera("clean", r))
    label = text.text_label([line], face, size)
    text.region(row, label.shape[1], label.shape[0], size * 0.2)
    return row


rows = variations.rows("latin_ocr", 6, fill) + text.realism("latin_ocr", fill)
r = variations.generator("latin_ocr marks")
rows += [marks(i, r) for i in range(4)]
r = variations.generator("latin_ocr faces")
rows += [faces(i, r) for i in range(16)]
variations.write(os.path.join(variations.here(__file__), "cases.tsv"),
                 ["name", "variation", "face", "size", "text", "selection", "region"]
                 + variations.CAMERA_COLUMNS + ["truth"] + text.REALISM_COLUMNS, rows)
