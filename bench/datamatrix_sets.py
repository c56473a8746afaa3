#!/usr/bin/python3
"""Two held-out Data Matrix sets, drawn with fixed seeds as the corpus draws
its labels, and the reader's verdicts on them:

  hard   96 labels pasted into photographs (640 x 480, three encoders, every
         fourth rectangular, 3 to 6 px a module, any angle, tilted 8 to 20
         degrees about each of the label's axes towards a camera 0.6 to 1.2
         frame widths away, blur sigma 0.5 to 1.4, JPEG quality 20 to 90)
  sweep  297 encoder symbols with mild damage (3 to 6 px, any angle, blur up
         to 0.8, noise up to 5, contrast 0.6 to 1, a third JPEG 40 to 90)

  datamatrix_sets.py draw OUT            draws both into OUT/<set>/
  datamatrix_sets.py read OUT MODHOST    right / wrong / none per set

OUT/<set>/src/corpus/datamatrix/cases.tsv and OUT/<set>/out/datamatrix/ are
laid out as build/bin/corpus_peers SRC CORPUS expects, so the peers read
them with `corpus_peers OUT/<set>/src OUT/<set>/out`. Needs the corpus's
drawing packages (the system's /usr/bin/python3)."""
import csv
import importlib.util
import json
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.dont_write_bytecode = True
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "corpus"))

ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-./:+ "
ENCODERS = ["zint", "dmtxwrite", "iec16022"]
SETS = ("hard", "sweep")


def symbol(r, i):
    n = int(r.integers(3, 40))
    data = "".join(ALPHABET[int(k)] for k in r.integers(0, len(ALPHABET), n)).strip() or "DM"
    encoder = ENCODERS[i % 3]
    rect = i % 4 == 3
    options = {"zint": "" if rect else "--square", "dmtxwrite": "-sr" if rect else "", "iec16022": ""}[encoder]
    return dict(encoder=encoder, symbology="DATAMATRIX" if encoder == "zint" else "", options=options, data=data,
                truth=data)


def hard(variations):
    r = variations.generator("datamatrix hard photographed set")
    for i in range(96):
        row = {"name": f"hard_{i:02d}", "variation": "hard", "angle": round(float(r.uniform(0, 360)), 1),
               "tilt": round(float(r.choice([-1, 1]) * r.uniform(8, 20)), 1),
               "tilt2": round(float(r.choice([-1, 1]) * r.uniform(8, 20)), 1),
               "focal": round(float(r.uniform(0.6, 1.2)), 2), "blur": round(float(r.uniform(0.5, 1.4)), 2),
               "jpeg": int(r.integers(20, 91)), "noise": 2, "light": round(float(r.uniform(0, 0.3)), 2),
               "photo": variations.GROUNDS[int(r.integers(0, len(variations.GROUNDS)))]}
        row.update(symbol(r, i))
        row["module"] = round(float(r.uniform(3.0, 6.0)), 2)
        yield row


def sweep(variations):
    r = variations.generator("datamatrix mild encoder sweep")
    for i in range(297):
        row = {"name": f"sweep_{i:03d}", "variation": "sweep", "angle": round(float(r.uniform(0, 360)), 1),
               "blur": round(float(r.uniform(0, 0.8)), 2), "noise": round(float(r.uniform(0, 5)), 2),
               "contrast": round(float(r.uniform(0.6, 1.0)), 2)}
        if i % 3 == 2:
            row["jpeg"] = int(r.integers(40, 91))
        row.update(symbol(r, i))
        row["module"] = round(float(r.uniform(3.0, 6.0)), 2)
        yield row


def draw(out):
    import variations
    look = importlib.util.spec_from_file_location("dm_draw", os.path.join(ROOT, "corpus", "datamatrix", "draw.py"))
    drawing = importlib.util.module_from_spec(look)
    look.loader.exec_module(drawing)
    columns = (["name", "variation", "encoder", "symbology", "options", "data", "module"] + variations.CAMERA_COLUMNS
               + ["truth", "width", "height"] + variations.REALISM_COLUMNS + ["tilt2", "focal", "mirror", "mirror_data"])
    for name, rows in (("hard", hard), ("sweep", sweep)):
        src = os.path.join(out, name, "src", "corpus", "datamatrix")
        pictures = os.path.join(out, name, "out", "datamatrix")
        os.makedirs(src, exist_ok=True)
        os.makedirs(pictures, exist_ok=True)
        cases = list(rows(variations))
        variations.write(os.path.join(src, "cases.tsv"), columns, cases)
        for case in cases:
            drawing.draw({c: str(case.get(c, "")) for c in columns}, os.path.join(pictures, case["name"] + ".png"))
        print(f"{name}: {len(cases)} pictures")


def read(out, modhost):
    def verdict(name, case):
        picture = os.path.join(out, name, "out", "datamatrix", case["name"] + ".png")
        p = subprocess.run([modhost, "run", "dunsel", "datamatrix", f"Input frame={picture}", "Show results=false"],
                           capture_output=True, text=True)
        try:
            text = (json.loads(p.stdout)["outputs"].get("Result string") or [""])[0]
        except (ValueError, KeyError, IndexError):
            text = ""
        return name, case["name"], "none" if not text else "right" if text == case["truth"] else "wrong", text

    jobs = []
    for name in SETS:
        with open(os.path.join(out, name, "src", "corpus", "datamatrix", "cases.tsv")) as f:
            jobs += [(name, case) for case in csv.DictReader(f, delimiter="\t")]
    with ThreadPoolExecutor(3) as pool:
        verdicts = list(pool.map(lambda job: verdict(*job), jobs))
    for name in SETS:
        counts = {v: sum(1 for s, _, w, _ in verdicts if s == name and w == v) for v in ("right", "wrong", "none")}
        print(f"{name}: {counts['right']} right, {counts['wrong']} wrong, {counts['none']} none")
    for name, case, v, text in verdicts:
        if v != "right":
            print(f"  {name} {case}: {v} {text!r}")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "draw":
        draw(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "read":
        read(sys.argv[2], sys.argv[3])
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
