"""Writes cases.tsv of velkon's circles, the truth of each picture computed
on the picture itself by the methods' definitions: the object is every pixel
at or above half of full scale (threshold 0.5); a circle's centre is a pixel
centre. Inscribed: the object pixel farthest from any pixel outside it
(beyond the frame counts as outside; OpenCV's exact Euclidean
distanceTransform), radius that distance. Enclosing: the pixel whose farthest
object pixel is nearest (the farthest is a vertex of the object's convex
hull), radius that distance. Ties go to the first pixel in row order from the
bottom row, as the methods pick. Pictures whose near-best pixels lie apart
(a ridge of near-equal radii) are left out, so that the truth is one answer.
Truth "x,y,r" in the modules' coordinates (y from the bottom row)."""
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(1, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import draw  # noqa: E402
import variations  # noqa: E402

COLUMNS = ["name", "variation", "method", "shape", "size", "angle", "fw", "fh", "camera", "seed", "truth", "ground",
           "region"]


def first(radii, best, spread):
    """The pick among the pixels within `spread` of the best radius: the
    first from the bottom row; None when they lie more than 2 px apart."""
    h = radii.shape[0]
    ys, xs = np.nonzero(np.abs(radii - best) <= spread)
    rows = h - 1 - ys
    i = np.lexsort((xs, rows))[0]
    if np.hypot(xs - xs[i], ys - ys[i]).max() > 2:
        return None
    return int(xs[i]), int(rows[i]), float(radii[ys[i], xs[i]])


def box(img):
    """The object's bounding box as a region "cx,cy,w,h" in the modules'
    coordinates (y from the bottom row): centre (min + max) / 2, size
    max - min + 1, which holds exactly the pixels min..max."""
    ys, xs = np.nonzero(img >= 128)
    rows = img.shape[0] - 1 - ys
    return "%.1f,%.1f,%d,%d" % ((xs.min() + xs.max()) / 2, (rows.min() + rows.max()) / 2, xs.max() - xs.min() + 1,
                                rows.max() - rows.min() + 1)


def truth(img, method):
    obj = (img >= 128).astype(np.uint8)
    if not obj.any():
        return None
    if method == "gpu_incircle":
        d = cv2.distanceTransform(cv2.copyMakeBorder(obj, 1, 1, 1, 1, cv2.BORDER_CONSTANT, value=0), cv2.DIST_L2,
                                  cv2.DIST_MASK_PRECISE)[1:-1, 1:-1]
        pick = first(d, float(d.max()), 0.5)
    else:
        pts = np.column_stack(np.nonzero(obj)[::-1]).astype(np.float32)
        hull = cv2.convexHull(pts).reshape(-1, 2).astype(np.float64)
        yy, xx = np.mgrid[0:img.shape[0], 0:img.shape[1]]
        r = np.zeros(img.shape, np.float64)
        for px, py in hull:
            r = np.maximum(r, np.hypot(xx - px, yy - py))
        pick = first(r, float(r.min()), 0.05)
    return None if pick is None else "%d,%d,%.3f" % pick


def cases():
    rows = []
    shapes = ["ellipse", "polygon", "holed", "blobs", "word"]
    variations = [("clean", "-"), ("clean", "-"), ("blur", "blur:1.5"), ("noise", "noise:10"), ("jpeg", "jpeg:30"),
                  ("contrast", "contrast:0.5"), ("light", "light:0.3"), ("clutter", "clutter:4")]
    seed = 100
    for method in ("gpu_incircle", "gpu_outcircle"):
        for i, (variation, look) in enumerate(variations):
            for j in range(2):
                shape = shapes[(i + j * 2 + (method == "gpu_outcircle")) % len(shapes)]
                while True:
                    seed += 1
                    case = dict(method=method, shape=shape, size="%.2f" % (0.4 + 0.15 * ((seed * 7) % 4)),
                                angle="%.1f" % ((seed * 37.3) % 180), fw=160 if j else 240, fh=120 if j else 180,
                                camera=look, seed=seed)
                    t = truth(draw.picture(case), method)
                    if t:
                        break
                case.update(name="%s_%s_%03d" % (method[4:], variation, len(rows)), variation=variation, truth=t)
                rows.append(case)
    # One 2000 x 1500 frame: a holed plate seen close up on a photographed
    # surface's texture (a tenth of the shade at most). One only: the
    # methods run on a software renderer here.
    seed = 900
    while True:
        seed += 1
        case = dict(method="gpu_incircle", shape="holed", size="0.85", angle="%.1f" % ((seed * 37.3) % 180), fw=2000,
                    fh=1500, camera="noise:3", seed=seed, ground="gravel")
        t = truth(draw.picture(case), "gpu_incircle")
        if t:
            break
    case.update(name="incircle_large_%03d" % len(rows), variation="large", truth=t)
    rows.append(case)
    # Objects on a photographed surface's texture, and the textured ground
    # alone, where there is no circle to give (truth "none").
    for method in ("gpu_incircle", "gpu_outcircle"):
        for variation, shape, ground in (("textured", "polygon" if method == "gpu_incircle" else "blobs", "brick"),
                                         ("empty", "none", "grass")):
            while True:
                seed += 1
                case = dict(method=method, shape=shape, size="%.2f" % (0.4 + 0.15 * ((seed * 7) % 4)),
                            angle="%.1f" % ((seed * 37.3) % 180), fw=240, fh=180, camera="noise:3", seed=seed,
                            ground=ground)
                t = truth(draw.picture(case), method) if shape != "none" else "none"
                if t:
                    break
            case.update(name="%s_%s_%03d" % (method[4:], variation, len(rows)), variation=variation, truth=t)
            rows.append(case)
    # A region drawn exactly round the object (its bounding box): it holds
    # the whole object, so the circles are those of the whole frame. Small
    # objects too, where one row or column more or less shows.
    for method in ("gpu_incircle", "gpu_outcircle"):
        for shape, fw, fh, size in (("ellipse", 40, 30, "0.40"), ("polygon", 240, 180, "0.70"),
                                    ("holed", 160, 120, "0.55"), ("blobs", 48, 36, "0.55")):
            while True:
                seed += 1
                case = dict(method=method, shape=shape, size=size, angle="%.1f" % ((seed * 37.3) % 180), fw=fw, fh=fh,
                            camera="-", seed=seed)
                img = draw.picture(case)
                t = truth(img, method)
                if t:
                    break
            case.update(name="%s_region_%03d" % (method[4:], len(rows)), variation="region", truth=t, region=box(img))
            rows.append(case)
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
