#!/usr/bin/python3
"""Writes cases.tsv: EAN-13 and UPC-A labels, eight a variation."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import variations  # noqa: E402


def check_digit(twelve):
    s = sum(int(d) * (3 if i % 2 else 1) for i, d in enumerate(twelve))
    return str((10 - s % 10) % 10)


r = variations.generator("ean13")
rows = []
for v in variations.VARIATIONS:
    for i in range(8):
        row = {"name": f"{v}_{i:02d}", "variation": v}
        row.update(variations.camera(v, r))
        upca = i % 3 == 2
        digits = "".join(str(d) for d in r.integers(0, 10, 11 if upca else 12))
        row["symbology"] = "UPCA" if upca else "EANX"
        row["module"] = round(float(r.uniform(2.5, 4)), 2)
        if v == "scale":
            row["module"] = [1.3, 1.6, 2.0, 2.2, 4.5, 5.5, 6.5, 1.8][i]
        twelve = ("0" + digits) if upca else digits
        row["data"] = digits
        row["truth"] = twelve + check_digit(twelve)
        if v == "empty":
            row["data"] = row["symbology"] = row["module"] = row["truth"] = ""
        rows.append(row)
variations.write(os.path.join(variations.here(__file__), "cases.tsv"),
                 ["name", "variation", "symbology", "data", "module"] + variations.CAMERA_COLUMNS + ["truth"], rows)
