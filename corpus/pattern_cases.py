"""Case lines of the pattern families: places picked where the pattern has
detail and no second place of the clean frame resembles it (normalised
correlation below 0.6), so that an answer elsewhere is a wrong one and not a
second copy; pictures without the pattern hold nothing that resembles it.
"""
import math

import cv2
import numpy as np

import pattern_scene as ps

BASE = ["name", "variation", "method", "photo", "kind", "drawing", "fw", "fh", "cx", "cy", "pw", "ph",
        "angle", "scale", "tilt", "camera", "seed"]


def distinct(frame, pattern, cx, cy, limit=0.6):
    g = frame if frame.ndim == 2 else cv2.cvtColor(frame, cv2.COLOR_BGR2GRAY)
    p = pattern if pattern.ndim == 2 else cv2.cvtColor(pattern, cv2.COLOR_BGR2GRAY)
    if p.std() < 12:
        return False
    r = cv2.matchTemplate(g, p, cv2.TM_CCOEFF_NORMED)
    ph, pw = p.shape
    x0, y0 = int(round(cx - (pw - 1) / 2)), int(round(cy - (ph - 1) / 2))
    k = max(3, min(pw, ph) // 4)
    r[max(0, y0 - k):y0 + k + 1, max(0, x0 - k):x0 + k + 1] = -1
    return r.size == 0 or r.max() < limit


def best_turned(frame, pattern, rotation):
    """The best normalised correlation of the pattern anywhere in the frame at
    any angle within the allowed rotation (the frame turned in 2 degree steps)."""
    g = frame if frame.ndim == 2 else cv2.cvtColor(frame, cv2.COLOR_BGR2GRAY)
    p = pattern if pattern.ndim == 2 else cv2.cvtColor(pattern, cv2.COLOR_BGR2GRAY)
    h, w = g.shape
    best = -1.0
    for a in np.arange(-rotation, rotation + 1, 2.0):
        t = ps.warp_frame(g, ps.turn_about(w / 2, h / 2, a, 1.0), (w, h)) if a else g
        best = max(best, float(cv2.matchTemplate(t, p, cv2.TM_CCOEFF_NORMED).max()))
    return best


# Pictures without the pattern ask for a score of ABSENT_SCORE, and nothing in
# them correlates with the pattern above ABSENT_BEST at any allowed angle.
ABSENT_SCORE, ABSENT_BEST = 0.8, 0.65


def absent_cut(frame_photo, colour, other, pw, ph, rotation, seed):
    """A detailed cut of another photograph that nothing in the frame resembles."""
    frame = ps.photo(frame_photo, colour)[:400, :512]
    rng = np.random.default_rng(seed)
    for name in [other] + [q for q in ("rocket", "chelsea", "coffee", "camera", "moon") if q != frame_photo]:
        src = ps.photo(name, colour)
        for _ in range(40):
            cx = int(rng.integers(pw, src.shape[1] - pw)) + 0.5
            cy = int(rng.integers(ph, src.shape[0] - ph)) + 0.5
            pat = ps._cut(src, cx, cy, pw, ph)
            g = pat if pat.ndim == 2 else cv2.cvtColor(pat, cv2.COLOR_BGR2GRAY)
            if g.std() > 20 and best_turned(frame, pat, rotation) < ABSENT_BEST:
                return "photo:%s@%s,%s" % (name, cx, cy)
    raise SystemExit("no absent cut for " + frame_photo)


FALLBACK = ["astronaut", "coffee", "rocket", "chelsea", "camera"]


def pick(photo, colour, fw, fh, pw, ph, margin, seed):
    """A centre whose cut is detailed and unique in the clean frame."""
    src = ps.photo(photo, colour)
    rng = np.random.default_rng(seed)
    for _ in range(200):
        cx = int(rng.integers(margin + pw // 2, fw - margin - pw // 2 + 1)) + (0.5 if pw % 2 == 0 else 0)
        cy = int(rng.integers(margin + ph // 2, fh - margin - ph // 2 + 1)) + (0.5 if ph % 2 == 0 else 0)
        pat = ps._cut(src, cx, cy, pw, ph)
        # Tiny patterns resemble something everywhere: only a near copy is ruled out.
        limit = 0.6 if min(pw, ph) >= 16 else 0.85
        if pat.shape[:2] == (ph, pw) and distinct(src[:fh, :fw], pat, cx, cy, limit):
            return cx, cy
    return None


def line(rows, variation, method, photo, kind, pw, ph, angle=0.0, scale=1.0, tilt=0.0, camera="-",
         drawing="-", seed=None, at=None, size=None, **inputs):
    """Adds one case; a photograph without a distinct place for the pattern
    gives way to the next one that has it. `size`: a frame of that size, the
    photograph enlarged to cover it (a pasted pattern only)."""
    colour = method == "colour"
    seed = seed if seed is not None else 1000 + len(rows)
    reach = math.hypot(pw, ph) / 2 * scale
    turned = angle or scale != 1 or tilt
    margin = int(max(0, reach - min(pw, ph) / 2 * scale)) + 4 if turned else 1
    for p in [photo] + [q for q in FALLBACK if q != photo]:
        shape = ps.photo(p, colour).shape
        fw, fh = size or (min(shape[1], 512), min(shape[0], 400))
        if at:
            cx, cy = at
        elif kind == "paste":
            rng = np.random.default_rng(seed)
            # Half-pixel centres for even sizes keep an unturned copy on the pixel grid.
            cx = float(rng.integers(int(reach) + 2, fw - int(reach) - 2)) + (0.5 if pw % 2 == 0 else 0)
            cy = float(rng.integers(int(reach) + 2, fh - int(reach) - 2)) + (0.5 if ph % 2 == 0 else 0)
        else:
            place = pick(p, colour, fw, fh, pw, ph, margin, seed)
            if place is None:  # e.g. a few pixels of a repeating texture
                continue
            cx, cy = place
        break
    else:
        print("no distinct place for %dx%d" % (pw, ph))
        return
    truth = "none" if kind == "absent" else ps.truth(fh, cx, cy, angle, scale)
    name = "%s_%s_%03d" % (method, variation, len(rows))
    row = dict(zip(BASE, [name, variation, method, p, kind, drawing, fw, fh, cx, cy, pw, ph, angle, scale,
                          tilt, camera, seed]))
    row.update(inputs)
    row["truth"] = truth
    rows.append(row)


def write(path, rows, inputs):
    """cases.tsv: the base columns, the method's inputs, the truth."""
    columns = BASE + inputs + ["truth"]
    with open(path, "w") as f:
        f.write("\t".join(columns) + "\n")
        for r in rows:
            f.write("\t".join(str(r.get(c, "")) for c in columns) + "\n")
    print(len(rows), "cases in", path)
