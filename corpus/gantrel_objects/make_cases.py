"""Writes cases.tsv of gantrel's object detection by threshold and its
centroid, the truth of each picture computed on its own pixels by the
methods' definitions: counted pixels are darker than the level (threshold
0.5 of 255, truncated: 127), each weighted by its distance from the level.
Objects are 4-connected, at least 100 pixels: truth "n;x,y;x,y;..." (or "0"
for a picture without objects); the centroid is that of every counted pixel
of the frame: truth "x,y". Both in the modules' coordinates (y from the
bottom row). The spot filled from a seed is the seed's 4-connected object:
truth its pixel count."""
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(1, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import draw  # noqa: E402
import variations  # noqa: E402

COLUMNS = ["name", "variation", "method", "fw", "fh", "bg", "parts", "specks", "camera", "seed", "point", "truth", "ground",
           "tilt", "mesh"]
LEVEL, LEAST = 127, 100


def truth(img):
    g = img.astype(np.float64)
    n, labels = cv2.connectedComponents((img < LEVEL).astype(np.uint8), connectivity=4)
    h = img.shape[0]
    found = []
    for k in range(1, n):
        ys, xs = np.nonzero(labels == k)
        if len(xs) < LEAST:
            continue
        wt = LEVEL - g[ys, xs]
        found.append((float((wt * xs).sum() / wt.sum()), float(h - 1 - (wt * ys).sum() / wt.sum())))
    found.sort()
    return ";".join(["%d" % len(found)] + ["%.2f,%.2f" % p for p in found])


def centroid(img):
    g = img.astype(np.float64)
    ys, xs = np.nonzero(img < LEVEL)
    wt = LEVEL - g[ys, xs]
    return "%.4f,%.4f" % ((wt * xs).sum() / wt.sum(), img.shape[0] - 1 - (wt * ys).sum() / wt.sum())


def spot(img, rng):
    """A seed inside the largest object (modules' coordinates) and its size."""
    n, labels, stats, _ = cv2.connectedComponentsWithStats((img < LEVEL).astype(np.uint8), connectivity=4)
    k = 1 + int(np.argmax(stats[1:, cv2.CC_STAT_AREA]))
    ys, xs = np.nonzero(labels == k)
    i = int(rng.integers(0, len(xs)))
    return "%d,%d" % (xs[i], img.shape[0] - 1 - ys[i]), str(int(stats[k, cv2.CC_STAT_AREA]))


def cases():
    rows = []
    variations = [("clean", "-")] * 4 + [("blur", "blur:1.5"), ("blur", "blur:3"), ("noise", "noise:8"),
                                        ("noise", "noise:20"), ("jpeg", "jpeg:40"), ("jpeg", "jpeg:15"),
                                        ("contrast", "contrast:0.5"), ("light", "light:0.25")]
    for i, (variation, look) in enumerate(variations * 2):
        case = dict(variation=variation, fw=320 if i % 2 else 240, fh=240 if i % 2 else 180,
                    bg=int(200 + 5 * (i % 8)), parts=2 + i % 7, specks=i % 5, camera=look, seed=900 + i)
        case["truth"] = truth(draw.picture(case))
        case["name"] = "objects_%s_%03d" % (variation, i)
        case["method"] = "object_detection_by_threshold"
        rows.append(case)
    for i in range(2):  # only specks: nothing to find
        case = dict(variation="absent", fw=240, fh=180, bg=210, parts=0, specks=6, camera="noise:6", seed=990 + i)
        case["truth"] = truth(draw.picture(case))
        case["name"] = "objects_absent_%03d" % len(rows)
        case["method"] = "object_detection_by_threshold"
        rows.append(case)
    for i, (variation, look) in enumerate(variations):
        case = dict(variation=variation, method="centroid", fw=320 if i % 2 else 240, fh=240 if i % 2 else 180,
                    bg=int(200 + 5 * (i % 8)), parts=1 + i % 5, specks=i % 4, camera=look, seed=950 + i)
        case["truth"] = centroid(draw.picture(case))
        case["name"] = "centroid_%s_%03d" % (variation, len(rows))
        rows.append(case)
    rng = np.random.default_rng(5)
    for i, (variation, look) in enumerate(variations):
        case = dict(variation=variation, method="fill_spot_threshold", fw=320 if i % 2 else 240,
                    fh=240 if i % 2 else 180, bg=int(200 + 5 * (i % 8)), parts=2 + i % 4, specks=i % 3, camera=look,
                    seed=970 + i)
        case["point"], case["truth"] = spot(draw.picture(case), rng)
        case["name"] = "spot_%s_%03d" % (variation, len(rows))
        rows.append(case)
    return rows + realism(len(rows))


def realism(first):
    """Parts on photographed surfaces, on a plane seen in perspective, one
    2000 x 1500 frame and a fine wire mesh; the truth as always from the
    picture's pixels."""
    rows = []
    rng = np.random.default_rng(6)
    plan = [("object_detection_by_threshold", "textured", g, "", 240, 180) for g in ("brick", "page", "gravel")]
    plan += [("object_detection_by_threshold", "perspective", "", t, 320, 240)
             for t in ("25:30", "35:200", "20:120")]
    plan += [("object_detection_by_threshold", "large", "grass", "15:300", 2000, 1500),
             ("centroid", "textured", "brick", "", 320, 240), ("centroid", "perspective", "", "30:60", 320, 240),
             ("fill_spot_threshold", "textured", "gravel", "25:250", 320, 240),
             ("fill_spot_threshold", "mesh", "", "", 640, 480)]
    for i, (method, variation, ground, tilt, fw, fh) in enumerate(plan):
        k = first + len(rows)
        case = dict(variation=variation, method=method, fw=fw, fh=fh, bg=int(200 + 5 * (i % 8)),
                    parts=30 if variation == "large" else 2 + i % 6, specks=i % 4, camera="noise:3", seed=1000 + i,
                    ground=ground, tilt=tilt, mesh=2 if variation == "mesh" else "")
        img = draw.picture(case)
        if method == "centroid":
            case["truth"] = centroid(img)
        elif method == "fill_spot_threshold":
            case["point"], case["truth"] = spot(img, rng)
        else:
            case["truth"] = truth(img)
        case["name"] = "%s_%s_%03d" % ({"object_detection_by_threshold": "objects"}.get(method, method.split("_")[0]),
                                       variation, k)
        rows.append(case)
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
