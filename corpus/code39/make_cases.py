#!/usr/bin/python3
"""Writes cases.tsv: Code 39 labels (zint, no check character) of its 43
characters, eight a variation, on an 800 x 600 picture."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import symbols  # noqa: E402
import variations  # noqa: E402

ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%"


def fill(row, r, i):
    row.update(width=800, height=600)
    if row["variation"] == "empty":
        return
    n = int(r.integers(3, 11))
    data = "".join(ALPHABET[int(k)] for k in r.integers(0, len(ALPHABET), n)).strip() or "A"
    modules = symbols.zint("CODE39", data).shape[1] / symbols.LABEL_MODULE
    module = min(float(r.uniform(2.0, 3.5)), 500 / modules)
    if row["variation"] == "scale":
        module = min([1.0, 1.2, 1.5, 1.8, 4.0, 5.0, 1.3, 1.6][i], 700 / modules)
    row.update(symbology="CODE39", data=data, module=round(module, 2), truth=data)


rows = variations.rows("code39", 8, fill)
variations.write(os.path.join(variations.here(__file__), "cases.tsv"),
                 ["name", "variation", "symbology", "data", "module", "width", "height"] + variations.CAMERA_COLUMNS
                 + ["truth"] + variations.REALISM_COLUMNS,
                 rows + variations.realism("code39", fill) + variations.grainy("code39", rows))
