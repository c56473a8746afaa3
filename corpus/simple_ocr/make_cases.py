#!/usr/bin/python3
"""Writes cases.tsv: one line of digits in DejaVu Sans Mono on a label, read
by the single-line reader against a pattern frame of the digits; the region
is drawn around the text, turned with it. Besides the empty photographs, the
"letters" labels print letters that look like digits (S, O, B, Z, I, G, g):
no digit of the table is there to read. Labels as printed and curved
(text.realism) come last."""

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
        # No scraps of text: they would be text to read; page.png is a page of text.
        row["clutter"] = 0
        if row["photo"] == "page.png":
            row["photo"] = "brick.png"
        row["region"] = "320,240,300,80,0"
        return
    if row["variation"] == "scale":
        # The pattern frame stays at the printed size.
        row["scale"] = [0.8, 0.9, 1.1, 1.2, 1.3, 0.85][i]
    line = "".join(str(d) for d in r.integers(0, 10, int(r.integers(4, 9))))
    row["text"] = line
    row["truth"] = line
    label = text.text_label([line], "DejaVu Sans Mono", size)
    text.region(row, label.shape[1], label.shape[0], size * 0.25)


rows = variations.rows("simple_ocr", 4, fill)
r = variations.generator("simple_ocr letters")
rows += [text.digit_lookalikes(i, r, SIZES) for i in range(4)]
rows += text.realism("simple_ocr", fill)
variations.write(os.path.join(variations.here(__file__), "cases.tsv"),
                 ["name", "variation", "face", "size", "text", "pattern", "table", "region"]
                 + variations.CAMERA_COLUMNS + ["truth"] + text.REALISM_COLUMNS, rows)
