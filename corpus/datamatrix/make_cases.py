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


# Turned symbols of small modules under sensor noise, square and
# rectangular, as a reader lost them: a finder leg's edge is a staircase with
# a pixel's jitter there, and noise in the margin meets the side lines.
# encoder, options, data, module, angle, blur, noise, contrast.
TURNED_NOISY = [
    ("iec16022", "-s 20x20", "V5ZuAx2zrI-flC0TyiWJBs", 5.74, 210, 0.6, 5.0, 0.58),
    ("iec16022", "-s 36x16", "soOLbqjK6glKOXCP4f6Nt8.iIjTp0", 3.57, 98, 1.0, 3.95, 0.86),
    ("iec16022", "-s 16x16", "-Rv4R.39E0EFr", 3.36, 347, 0.0, 1.57, 0.81),
    ("dmtxwrite", "-s 24x24", "4sHH1VsHQ1ngbaZbO7GPSdALXLG8Jwafx", 3.86, 54, 1.0, 4.87, 0.91),
    ("zint", "--vers=7", "hyIm8BYxP 4g2CbgWkgpMXw6vDan", 3.25, 204, 0.6, 5.31, 0.52),
    ("zint", "--vers=27", "LOT 778-21", 3.5, 10, 0.6, 4.0, 1.0),
    ("dmtxwrite", "-s 12x26", "Turned ten 12", 3.2, 10, 0.0, 5.0, 0.9),
    ("iec16022", "-s 26x12", "RECT 0042", 4.0, 190, 0.6, 3.0, 1.0),
    ("zint", "--square", "Noisy 14 deg", 3.5, 14, 0.0, 4.0, 1.0),
    ("dmtxwrite", "", "Turn137 x", 3.2, 137, 0.0, 3.0, 1.0),
    ("iec16022", "", "149 degrees ok", 3.8, 149, 0.6, 4.0, 1.0),
    ("zint", "--vers=29", "Sixteen by 36 rect", 3.4, 281, 0.6, 5.0, 0.7),
    ("dmtxwrite", "-s 16x48", "Long rectangle 16", 3.3, 333, 0.0, 4.0, 0.8),
    ("iec16022", "-s 18x18", "Eighteen sq", 3.0, 47, 0.0, 6.0, 0.9),
    ("zint", "--vers=6", "Twenty by twenty 20", 4.5, 123, 1.0, 6.0, 0.6),
    ("dmtxwrite", "-s 12x36", "Twelve by 36", 3.6, 275, 0.0, 2.0, 1.0),
]


def turned_noisy():
    for i, (encoder, options, data, module, angle, blur, noise, contrast) in enumerate(TURNED_NOISY):
        yield {"name": f"turnnoise_{i:02d}", "variation": "turnnoise", "encoder": encoder,
               "symbology": "DATAMATRIX" if encoder == "zint" else "", "options": options, "data": data,
               "module": module, "angle": angle, "blur": blur or "", "noise": noise, "contrast": contrast,
               "truth": data}


# Labels pasted into photographs as a hand-held camera takes them: turned,
# tilted towards a near camera about both axes, blurred and JPEG-damaged at
# once; `extra(i)` adds a variation's own columns.
def photographed(seed="datamatrix photographed", variation="photolabel", count=24, extra=lambda i: {}):
    r = variations.generator(seed)
    for i in range(count):
        row = {"name": f"{variation}_{i:02d}", "variation": variation,
               "angle": round(float(r.uniform(0, 360)), 1), "tilt": round(float(r.choice([-1, 1]) * r.uniform(8, 20)), 1),
               "tilt2": round(float(r.choice([-1, 1]) * r.uniform(8, 20)), 1), "focal": round(float(r.uniform(0.6, 1.2)), 2),
               "blur": round(float(r.uniform(0.5, 1.4)), 2),
               "jpeg": int(r.integers(20, 91)), "noise": 2, "light": round(float(r.uniform(0, 0.3)), 2),
               "photo": variations.GROUNDS[int(r.integers(0, len(variations.GROUNDS)))], **extra(i)}
        fill(row, r, i)
        row["module"] = round(float(r.uniform(3.5, 6.0)), 2)
        yield row


# Labels photographed as above, small modules and strong tilt, whose clock
# tracks a reader could not count: read from the four corners.
# encoder, options, data, module, angle, tilt, tilt2, focal, blur, jpeg, light, photo.
TILTED_CLOSE = [
    ("iec16022", "", "cCI", 4.81, 38.1, -8.2, 16.0, 0.92, 1.37, 56, 0.3, "coffee.png"),
    ("dmtxwrite", "", "A3WuGPYsWTBr9uLRelseSHOf:beA6Kp1pJuu1", 3.08, 23.2, -10.6, 18.7, 0.67, 1.03, 66, 0.08,
     "astronaut.png"),
    ("iec16022", "", "wtY4UL7VduE0hxp5/3CevjclP", 3.04, 135.0, 19.5, 15.7, 1.17, 1.28, 25, 0.01, "rocket.jpg"),
    ("dmtxwrite", "", "4Xd.5oYmNc4i:J", 3.27, 325.6, -18.3, 15.3, 0.94, 0.61, 52, 0.11, "coins.png"),
    ("zint", "--square", "Nrjm", 3.51, 55.3, -13.8, -8.5, 0.94, 1.0, 58, 0.03, "motorcycle_left.png"),
    ("zint", "--square", "T8SKHSc HTS0qN.UnOI3prLbIdeQLzr5DXgD", 3.1, 189.0, -10.7, -11.9, 0.82, 1.32, 74, 0.06,
     "coins.png"),
    ("dmtxwrite", "", "r2t7Wc.7XAu3N10R 4aiXUu-N:OuMp/d", 4.52, 65.4, -17.0, -18.7, 0.65, 0.57, 56, 0.08, "brick.png"),
    ("zint", "--square", "kY-P", 3.73, 69.8, 18.8, 9.9, 1.13, 0.69, 30, 0.28, "moon.png"),
    ("dmtxwrite", "", "881WJesI5:mtwFoO1uDLqU9IanDtjsOo7t83h01", 3.44, 167.9, -19.0, -15.1, 1.19, 1.25, 49, 0.13,
     "brick.png"),
    ("dmtxwrite", "", "uXWa.", 3.14, 208.9, -12.1, 8.7, 0.74, 1.22, 77, 0.22, "rocket.jpg"),
    ("iec16022", "", "Wp9+s.:+8m6lRpu83C1V8wFSbGr0 mu", 3.08, 277.1, -19.8, 19.1, 0.78, 0.9, 82, 0.27, "camera.png"),
]


def tilted_close():
    for i, (encoder, options, data, module, angle, tilt, tilt2, focal, blur, jpeg, light, photo) in enumerate(
            TILTED_CLOSE):
        yield {"name": f"tiltclose_{i:02d}", "variation": "tiltclose", "encoder": encoder,
               "symbology": "DATAMATRIX" if encoder == "zint" else "", "options": options, "data": data,
               "module": module, "angle": angle, "tilt": tilt, "tilt2": tilt2, "focal": focal, "blur": blur,
               "jpeg": jpeg, "noise": 2, "light": light, "photo": photo, "truth": data}


# Photographed labels whose paper ends one or two modules past the symbol,
# the least quiet zone the symbology allows, on a photograph's texture: a
# finder that wants a clear line past the far sides finds none there.
def quiet_margin():
    return photographed("datamatrix quiet margin", "quiet", 12, lambda i: {"quiet": 1 + i % 2})


# Small symbols (ten to fourteen modules a side, or eight rows) photographed
# on one module of paper: their legs and far sides are a few tens of pixels,
# about as short as a finder takes a leg.
def quiet_small():
    r = variations.generator("datamatrix quiet small data")
    for row in photographed("datamatrix quiet small", "quietsmall", 10, lambda i: {"quiet": 1}):
        data = "".join(ALPHABET[int(k)] for k in r.integers(0, len(ALPHABET) - 1, int(r.integers(3, 9))))
        row.update(data=data, truth=data, module=round(float(r.uniform(3.5, 4.5)), 2))
        yield row


# Small eight-row rectangles, flat and upright, ASCII-encoded, each module
# on whole pixels with sharp edges: most such read; the first eight are ones
# a reader missed whole, the last three ones it read.
# options, data.
EIGHT_ROWS = [
    ("-s 8x18", "vxl"), ("-s 8x32", "615PE"), ("-s 8x18", "VPN<"), ("-s 8x32", ".Dc[}Pr:"),
    ("-s 8x32", ">hgU^bYXcw"), ("-s 8x18", "YC"), ("-s 8x18", "rj"), ("-s 8x32", "n@F;+YE0"),
    ("-s 8x18", "&;EW"), ("-s 8x32", "-%!%/"), ("-s 8x32", "T49"),
]


def eight_rows():
    for i, (options, data) in enumerate(EIGHT_ROWS):
        yield {"name": f"rect8_{i:02d}", "variation": "rect8", "encoder": "dmtxwrite", "options": options + " -e a",
               "data": data, "module": 6, "label_module": 6, "quiet": 4, "truth": data}


# Mirror images: alone they read nothing; beside an upright symbol only the
# upright one reads.
MIRRORED = [
    ("alone", "zint", "--square", "Mirror image 1", "", 5.0, 20.0),
    ("alone", "dmtxwrite", "", "MIRRORED 22", "", 4.5, 200.0),
    ("alone", "iec16022", "-s 12x26", "Mirror rect", "", 4.0, 95.0),
    ("beside", "zint", "--square", "Upright one", "Mirrored one", 4.5, 10.0),
    ("beside", "dmtxwrite", "", "LEFT 123", "RIGHT 456", 4.0, 160.0),
    ("beside", "iec16022", "-s 16x16", "Upright again", "Mirror again", 4.0, 280.0),
]


def mirrored():
    for i, (mirror, encoder, options, data, other, module, angle) in enumerate(MIRRORED):
        yield {"name": f"mirror_{i:02d}", "variation": "mirror", "encoder": encoder,
               "symbology": "DATAMATRIX" if encoder == "zint" else "", "options": options, "data": data,
               "module": module, "angle": angle, "noise": 2, "mirror": mirror, "mirror_data": other,
               "truth": data if mirror == "beside" else "", "width": 800}


variations.write(os.path.join(variations.here(__file__), "cases.tsv"),
                 ["name", "variation", "encoder", "symbology", "options", "data", "module"]
                 + variations.CAMERA_COLUMNS + ["truth", "width", "height"] + variations.REALISM_COLUMNS
                 + ["tilt2", "focal", "mirror", "mirror_data", "quiet", "label_module"],
                 variations.rows("datamatrix", 10, fill, upright=180) + list(turned_noisy())
                 + variations.realism("datamatrix", fill, upright=180) + list(photographed()) + list(mirrored()) + list(tilted_close())
                 + list(quiet_margin()) + list(eight_rows()) + list(quiet_small()))
