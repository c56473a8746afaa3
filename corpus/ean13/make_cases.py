#!/usr/bin/python3
"""Writes cases.tsv: EAN-13 and UPC-A labels (zint), eight a variation; then
labels drawn by the family's own encoder: "owncode" ones with their true
check digit (which show that encoder is read), and "checkdigit" ones whose
check digit is one off, a near miss that must read nothing."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import variations  # noqa: E402


def check_digit(twelve):
    s = sum(int(d) * (3 if i % 2 else 1) for i, d in enumerate(twelve))
    return str((10 - s % 10) % 10)


def fill(row, r, i):
    # UPC-A every third label, and at the smallest module widths.
    upca = i % 3 == 2 or (row["variation"] == "scale" and i < 2)
    digits = "".join(str(d) for d in r.integers(0, 10, 11 if upca else 12))
    module = round(float(r.uniform(2.2, 4)), 2)
    if row["variation"] == "scale":
        module = [1.0, 1.2, 1.5, 1.8, 2.0, 4.5, 5.5, 7.0][i]
    if row["variation"] == "empty":
        return
    twelve = ("0" + digits) if upca else digits
    row.update(symbology="UPCA" if upca else "EANX", data=digits, module=module,
               truth=twelve + check_digit(twelve))


def own(variation, i, r):
    twelve = "".join(str(d) for d in r.integers(0, 10, 12))
    check = int(check_digit(twelve))
    row = {"name": f"{variation}_{i:02d}", "variation": variation, "module": round(float(r.uniform(2.5, 4)), 2)}
    row.update(variations.camera("turn" if i % 2 else "clean", r))
    if variation == "owncode":
        row.update(bars=twelve + str(check), truth=twelve + str(check))
    else:
        row.update(bars=twelve + str((check + 1 + int(r.integers(0, 9))) % 10), truth="")
    return row


r = variations.generator("ean13 own encoder")
rows = variations.rows("ean13", 8, fill)
rows += [own("owncode", i, r) for i in range(2)] + [own("checkdigit", i, r) for i in range(4)]
rows += variations.realism("ean13", fill)
rows += variations.grainy("ean13", rows)
variations.write(os.path.join(variations.here(__file__), "cases.tsv"),
                 ["name", "variation", "symbology", "data", "module"] + variations.CAMERA_COLUMNS
                 + ["truth", "bars", "width", "height"] + variations.REALISM_COLUMNS, rows)
