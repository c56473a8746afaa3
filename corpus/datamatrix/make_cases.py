#!/usr/bin/python3
"""Writes cases.tsv: Data Matrix symbols from three encoders (zint,
dmtxwrite, iec16022) in turn, square and rectangular, ten a variation, turned
to any angle in every variation (a reader of two-dimensional symbols is
used so)."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import symbols  # noqa: E402
import variations  # noqa: E402

ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-./:+ "
ENCODERS = ["zint", "dmtxwrite", "iec16022"]


def fill(row, r, i):
    if row["variation"] == "empty":
        return
    n = int(r.integers(3, 40))
    data = "".join(ALPHABET[int(k)] for k in r.integers(0, len(ALPHABET), n)).strip() or "DM"
    encoder = ENCODERS[i % 3]
    # Every fourth may come out rectangular; iec16022 chooses for itself.
    rect = i % 4 == 3
    options = {"zint": "" if rect else "--square", "dmtxwrite": "-sr" if rect else "", "iec16022": ""}[encoder]
    module = float(r.uniform(3.0, 6.0))
    if row["variation"] == "scale":
        module = [2.0, 2.5, 3.0, 8.0, 10.0, 2.2, 2.7, 3.5, 7.0, 12.0][i]
    row.update(encoder=encoder, symbology="DATAMATRIX" if encoder == "zint" else "", options=options, data=data,
               module=round(module, 2), truth=data)


variations.write(os.path.join(variations.here(__file__), "cases.tsv"),
                 ["name", "variation", "encoder", "symbology", "options", "data", "module"]
                 + variations.CAMERA_COLUMNS + ["truth"], variations.rows("datamatrix", 10, fill, upright=180))
