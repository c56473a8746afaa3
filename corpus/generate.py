#!/usr/bin/python3
"""Draws the corpus pictures: generate.py OUT_DIR [family ...]
                              generate.py --versions

Every family is a folder beside this file with a cases.tsv (one picture a
line) and a draw.py whose draw(case, out_path) draws one picture. The
pictures go to OUT_DIR/<family>/<name>.png. A family whose inputs (its
folder's files and the .py files beside this script) did not change since the
last drawing is skipped: OUT_DIR/<family>/.stamp holds their digest, which
counts the drawing packages' versions too (--versions prints them).
"""

import hashlib
import importlib.util
import os
import shutil
import sys

# No bytecode caches in the source tree.
sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)


def families():
    return sorted(d for d in os.listdir(HERE)
                  if os.path.isfile(os.path.join(HERE, d, "cases.tsv"))
                  and os.path.isfile(os.path.join(HERE, d, "draw.py")))


def read_cases(path, family):
    """The lines of a cases.tsv as dicts; '#' lines are comments."""
    with open(path, encoding="utf-8") as f:
        lines = [l.rstrip("\n") for l in f if l.strip() and not l.startswith("#")]
    header = lines[0].split("\t")
    cases = []
    for l in lines[1:]:
        cells = l.split("\t")
        if len(cells) > len(header):
            raise ValueError(f"{path}: too many cells in {l!r}")
        case = dict(zip(header, cells + [""] * (len(header) - len(cells))))
        case["family"] = family
        cases.append(case)
    return cases


def package_versions():
    """The drawing packages' versions: a new OpenCV or scikit-image may draw
    other pixels."""
    import PIL
    import cv2
    import numpy
    import skimage
    return (f"numpy {numpy.__version__}\nopencv {cv2.__version__}\n"
            f"scikit-image {skimage.__version__}\npillow {PIL.__version__}\n")


def digest(family):
    h = hashlib.sha256()
    h.update(package_versions().encode())
    # verdicts.tsv is the tests' record, not an input of the drawing.
    folder = os.path.join(HERE, family)
    # Every shared drawing module beside this script counts, so a helper
    # added later redraws the families too.
    inputs = [os.path.join(HERE, f) for f in sorted(os.listdir(HERE)) if f.endswith(".py")]
    inputs += [os.path.join(folder, f) for f in sorted(os.listdir(folder))
               if f != "verdicts.tsv" and os.path.isfile(os.path.join(folder, f))]
    for p in inputs:
        h.update(os.path.relpath(p, HERE).encode())
        with open(p, "rb") as f:
            h.update(f.read())
    return h.hexdigest()


def draw_family(out_dir, family):
    folder = os.path.join(out_dir, family)
    stamp = os.path.join(folder, ".stamp")
    want = digest(family)
    if os.path.exists(stamp) and open(stamp).read().strip() == want:
        # Touched, so that a build tool comparing times sees it done.
        os.utime(stamp)
        return False
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    look = importlib.util.spec_from_file_location(f"corpus_{family}", os.path.join(HERE, family, "draw.py"))
    module = importlib.util.module_from_spec(look)
    look.loader.exec_module(module)
    names = set()
    for case in read_cases(os.path.join(HERE, family, "cases.tsv"), family):
        if case["name"] in names:
            raise ValueError(f"{family}: case {case['name']} twice")
        names.add(case["name"])
        module.draw(case, os.path.join(folder, case["name"] + ".png"))
    with open(stamp, "w") as f:
        f.write(want + "\n")
    return True


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    if argv[1] == "--versions":
        print(package_versions(), end="")
        return 0
    out_dir = argv[1]
    wanted = argv[2:] or families()
    unknown = [f for f in wanted if f not in families()]
    if unknown:
        print("unknown families: " + " ".join(unknown), file=sys.stderr)
        return 2
    for family in wanted:
        if draw_family(out_dir, family):
            print(f"corpus: drew {family}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
