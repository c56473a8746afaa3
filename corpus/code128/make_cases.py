#!/usr/bin/python3
"""Writes cases.tsv: Code 128 labels (zint) of printable ASCII, eight a
variation, on an 800 x 600 picture so that turned symbols stay whole."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import symbols  # noqa: E402
import variations  # noqa: E402

ALPHABET = [chr(c) for c in range(33, 127)] + ["0123456789"[i] for i in range(10)] * 3


def fill(row, r, i):
    row.update(width=800, height=600)
    if row["variation"] == "empty":
        return
    n = int(r.integers(4, 15))
    data = "".join(ALPHABET[int(k)] for k in r.integers(0, len(ALPHABET), n))
    modules = symbols.zint("CODE128", data).shape[1] / symbols.LABEL_MODULE
    module = min(float(r.uniform(2.0, 3.5)), 500 / modules)
    if row["variation"] == "scale":
        module = [1.0, 1.2, 1.5, 1.8, 4.0, 5.0, 1.3, 1.6][i]
        module = min(module, 700 / modules)
    row.update(symbology="CODE128", data=data, module=round(module, 2), truth=data)


rows = variations.rows("code128", 8, fill)
variations.write(os.path.join(variations.here(__file__), "cases.tsv"),
                 ["name", "variation", "symbology", "data", "module", "width", "height"] + variations.CAMERA_COLUMNS
                 + ["truth"] + variations.REALISM_COLUMNS,
                 rows + variations.realism("code128", fill) + variations.grainy("code128", rows))
