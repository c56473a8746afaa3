"""Writing a family's cases.tsv: the camera columns of each variation,
drawn once from a seeded generator. A family's make_cases.py uses these and
is run by hand (/usr/bin/python3 corpus/<family>/make_cases.py) when its
table changes; the table, not this script, is what the tests read."""

import csv
import os

import numpy as np

VARIATIONS = ["clean", "scale", "turn", "perspective", "blur", "noise", "jpeg", "lowcontrast", "light",
              "clutter", "photo", "empty"]

GROUNDS = ["astronaut.png", "camera.png", "coffee.png", "chelsea.png", "coins.png", "moon.png", "page.png",
           "rocket.jpg", "brick.png", "grass.png", "gravel.png", "motorcycle_left.png", "hubble_deep_field.jpg"]

CAMERA_COLUMNS = ["angle", "scale", "tilt", "tilt_axis", "blur", "noise", "jpeg", "contrast", "light", "clutter",
                  "photo"]


def camera(variation, r, upright=3.0):
    """Camera columns for one picture of a variation. Outside 'turn',
    'photo' and 'perspective' the label stays within `upright` degrees."""
    p = {"angle": round(float(r.uniform(-upright, upright)), 1)}
    if variation == "turn":
        p["angle"] = round(float(r.uniform(0, 360)), 1)
    elif variation == "perspective":
        p["tilt"] = round(float(r.uniform(8, 20)), 1)
        p["tilt_axis"] = round(float(r.uniform(0, 180)), 1)
    elif variation == "blur":
        p["blur"] = round(float(r.uniform(0.6, 1.6)), 2)
    elif variation == "noise":
        p["noise"] = round(float(r.uniform(4, 14)), 1)
    elif variation == "jpeg":
        p["jpeg"] = int(r.integers(25, 70))
    elif variation == "lowcontrast":
        p["contrast"] = round(float(r.uniform(0.25, 0.5)), 2)
        p["noise"] = 2
    elif variation == "light":
        p["light"] = round(float(r.uniform(0.4, 0.8)), 2)
    elif variation == "clutter":
        p["clutter"] = int(r.integers(8, 16))
    elif variation in ("photo", "empty"):
        p["photo"] = GROUNDS[int(r.integers(0, len(GROUNDS)))]
        p["angle"] = round(float(r.uniform(0, 360)), 1)
        p["noise"] = 3
        p["light"] = round(float(r.uniform(0, 0.3)), 2)
        p["clutter"] = int(r.integers(0, 6))
    return p


def write(path, header, rows):
    """rows: dicts; missing cells stay empty."""
    with open(path, "w", encoding="utf-8") as f:
        f.write("\t".join(header) + "\n")
        for row in rows:
            f.write("\t".join(str(row.get(h, "")) for h in header) + "\n")


def write_table(file, columns, rows):
    """cases.tsv beside the script `file`, from dicts, quoted as the csv
    module quotes."""
    with open(os.path.join(here(file), "cases.tsv"), "w") as f:
        w = csv.DictWriter(f, columns, delimiter="\t", lineterminator="\n")
        w.writeheader()
        w.writerows(rows)


def generator(family):
    return np.random.default_rng(sum(ord(c) * 131 ** i for i, c in enumerate(family)) % (2 ** 63))


def here(file):
    return os.path.dirname(os.path.abspath(file))


def rows(family, per_variation, fill, upright=3.0):
    """per_variation rows of every variation, named <variation>_<nn>; fill(row,
    r, i) adds the family's columns (and its truth) to the camera columns."""
    r = generator(family)
    out = []
    for v in VARIATIONS:
        for i in range(per_variation):
            row = {"name": f"{v}_{i:02d}", "variation": v}
            row.update(camera(v, r, upright))
            fill(row, r, i)
            out.append(row)
    return out


def grainy(family, rows, sources=("clean", "photo", "perspective", "blur", "jpeg"), per=2):
    """Heavy sensor noise, sigma 12 to 18 ("grainy"), on copies of the first
    `per` rows of each source variation of a family's rows(); a generator of
    its own keeps the earlier rows as they were."""
    r = generator(family + " grainy")
    out = []
    for v in sources:
        for row in [row for row in rows if row["variation"] == v][:per]:
            copy = dict(row, name=f"grainy_{len(out):02d}", variation="grainy")
            copy["noise"] = round(float(r.uniform(12, 18)), 1)
            out.append(copy)
    return out


def region(row, label_w, label_h, inset):
    """The region a user draws around a label's text: the label less
    `inset` pixels on each side, turned with it, in frame coordinates
    (rows counted from the picture's bottom line)."""
    scale = float(row.get("scale", "") or 1)
    height = float(row.get("height", "") or 480)
    width = float(row.get("width", "") or 640)
    x = float(row.get("x", "") or width / 2)
    y = float(row.get("y", "") or height / 2)
    row["region"] = ",".join(f"{v:g}" for v in (round(x, 1), round(height - y, 1), round((label_w - 2 * inset) * scale, 1),
                                                round((label_h - 2 * inset) * scale, 1), float(row.get("angle", 0))))


REALISM_COLUMNS = ["curve", "curve_axis", "print", "x", "y"]


def realism(family, fill, large=(2048, 1536), upright=3.0, printed=("halftone", "ink", "glare", "ink,glare")):
    """Labels where their users meet them, after a family's rows(): wrapped
    on a bottle or can ("curved"), printed through a halftone screen, with
    uneven ink or under a glint ("printed", the last of them also curved),
    and one large frame on a photograph ("large"). fill(row, r, i) adds the
    family's data and truth as for rows(); a generator of its own keeps the
    earlier rows as they were."""
    r = generator(family + " realism")
    plan = [("curved", {"curve": 100, "curve_axis": 0}), ("curved", {"curve": 150, "curve_axis": 0}),
            ("curved", {"curve": 140, "curve_axis": 90, "tilt": 10})]
    plan += [("printed", {"print": p}) for p in printed]
    plan[-1][1].update(curve=120, curve_axis=0)
    plan += [("large", {})]
    out = []
    count = {}
    for variation, look in plan:
        i = count.get(variation, 0)
        count[variation] = i + 1
        row = {"name": f"{variation}_{i:02d}", "variation": variation}
        row.update(camera("clean", r, upright))
        if variation == "curved":
            row["tilt_axis"] = round(float(r.uniform(0, 180)), 1) if "tilt" in look else ""
        row.update(look)
        fill(row, r, i)
        if variation == "large":
            w, h = large
            row.update(width=w, height=h, photo=GROUNDS[int(r.integers(0, len(GROUNDS)))], noise=3,
                       light=round(float(r.uniform(0.1, 0.4)), 2),
                       x=int(r.uniform(0.25, 0.75) * w), y=int(r.uniform(0.25, 0.75) * h))
        out.append(row)
    return out
