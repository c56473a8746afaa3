#!/usr/bin/python3
"""Writes cases.tsv: serial numbers of digits in DejaVu Sans Mono on a label,
one or two lines ("|" between them; the reader gives a space), read against
a pattern frame of the digits; the region is drawn around the text, turned
with it. After the camera's variations come labels as printed and curved
(text.realism) and the "letters" labels of look-alike letters (S, O, B, Z,
I, G, g): no digit of the table is there to read."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import text  # noqa: E402
import variations  # noqa: E402

SIZES = [28, 34, 40]


def fill(row, r, i):
    size = SIZES[i % 3]
    row.update(face="DejaVu Sans Mono", size=size, pattern=f"pattern_{size}.png", table="0123456789")
    if row["variation"] == "empty":
        # No scraps of text: they would be text to read.
        row["clutter"] = 0
        # page.png is a page of text.
        if row["photo"] == "page.png":
            row["photo"] = "brick.png"
        row["region"] = "320,240,300,80,0"
        return
    lines = ["".join(str(d) for d in r.integers(0, 10, int(r.integers(4, 9))))]
    if i % 4 == 3:
        lines.append("".join(str(d) for d in r.integers(0, 10, int(r.integers(3, 7)))))
    if row["variation"] == "scale":
        # The pattern frame stays at the printed size: the label nearer or
        # farther than when it was taught.
        row["scale"] = [0.8, 0.9, 1.1, 1.2, 1.3, 0.85][i]
    row["text"] = "|".join(lines)
    row["truth"] = " ".join(lines)
    label = text.text_label(lines, "DejaVu Sans Mono", size)
    text.region(row, label.shape[1], label.shape[0], size * 0.25)


rows = variations.rows("pattern_ocr", 6, fill) + text.realism("pattern_ocr", fill)
r = variations.generator("pattern_ocr letters")
rows += [text.digit_lookalikes(i, r, SIZES) for i in range(4)]
variations.write(os.path.join(variations.here(__file__), "cases.tsv"),
                 ["name", "variation", "face", "size", "text", "pattern", "table", "region"]
                 + variations.CAMERA_COLUMNS + ["truth"] + text.REALISM_COLUMNS, rows)
