#!/usr/bin/python3
"""Writes cases.tsv: EAN-13, Code 128 and Code 39 labels (zint) for the GPU
reader, three a variation (the GPU runs are the slow ones). The truth is
the text as the reader prints it: EAN-13 in its printed groups."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import variations  # noqa: E402

CODE39 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-."


def check_digit(twelve):
    s = sum(int(d) * (3 if i % 2 else 1) for i, d in enumerate(twelve))
    return str((10 - s % 10) % 10)


def fill(row, r, i):
    row.update(width=800, height=600)
    if row["variation"] == "empty":
        return
    module = round(float(r.uniform(2.0, 3.2)), 2)
    if row["variation"] == "scale":
        module = [1.3, 1.6, 4.5][i]
    if i == 0:
        digits = "".join(str(d) for d in r.integers(0, 10, 12))
        full = digits + check_digit(digits)
        row.update(symbology="EANX", data=digits, truth=f"{full[0]} {full[1:7]} {full[7:]}")
    elif i == 1:
        data = "".join(chr(int(c)) for c in r.integers(48, 123, int(r.integers(4, 11))))
        row.update(symbology="CODE128", data=data, truth=data)
    else:
        data = "".join(CODE39[int(k)] for k in r.integers(0, len(CODE39), int(r.integers(3, 9))))
        row.update(symbology="CODE39", data=data, truth=data)
    row["module"] = module


def upca_rows():
    """Printed-and-photographed UPC-A labels: perspective, blur, noise,
    uneven light, on photographs. A UPC-A reads as the EAN-13 of number
    system 0."""
    r = variations.generator("gpu_barcode/upca")
    rows = []
    for i, photo in enumerate(["camera.png", "coffee.png", "brick.png", "rocket.jpg"]):
        digits = "".join(str(d) for d in r.integers(0, 10, 11))
        full = "0" + digits + check_digit("0" + digits)
        rows.append({"name": f"upca_{i:02d}", "variation": "upca_photo", "symbology": "UPCA", "data": digits,
                     "module": round(float(r.uniform(2.0, 3.2)), 2), "width": 800, "height": 600,
                     "angle": round(float(r.uniform(-8, 8)), 1), "tilt": round(float(r.uniform(5, 18)), 1),
                     "tilt_axis": round(float(r.uniform(0, 180)), 1), "blur": round(float(r.uniform(0.6, 1.4)), 2),
                     "noise": round(float(r.uniform(2, 8)), 1), "light": round(float(r.uniform(0.2, 0.6)), 2),
                     "photo": photo, "truth": f"{full[0]} {full[1:7]} {full[7:]}"})
    return rows


def region_rows():
    """Clean labels read within a region drawn exactly round the symbol's
    dark pixels ("box": the test takes centre (min + max) / 2 and size
    max - min + 1 from the picture), upright and turned a quarter."""
    r = variations.generator("gpu_barcode/region")
    rows = []
    for i, angle in enumerate([0, 90, 0]):
        row = {"name": f"region_{i:02d}", "variation": "region", "angle": angle, "region": "box"}
        fill(row, r, i)
        rows.append(row)
    return rows


variations.write(os.path.join(variations.here(__file__), "cases.tsv"),
                 ["name", "variation", "symbology", "data", "module", "width", "height"] + variations.CAMERA_COLUMNS
                 + ["truth"] + variations.REALISM_COLUMNS + ["region"],
                 variations.rows("gpu_barcode", 3, fill) + upca_rows()
                 + variations.realism("gpu_barcode", fill, printed=("ink,glare",)) + region_rows())
