"""Writes cases.tsv of nesbar's GPU pattern match (grey-value and binary),
each case with its truth; run with the system python when the case list
changes. The GPU runs in software here: few cases, narrow angle and scale
ranges around the truth, as a user who knows the part's pose would set them."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_cases as pc  # noqa: E402
from pattern_cases import line  # noqa: E402

INPUTS = ["rot_begin", "rot_end", "rot_step", "scale_begin", "scale_end", "scale_step", "corr"]


def case(rows, variation, method, photo, kind, pw, ph, angle=0.0, scale=1.0, scales=(1.0, 1.0), **kw):
    # Found copies at 0.7; pictures without the pattern ask for what the cases checked.
    corr = pc.ABSENT_SCORE if kind == "absent" else 0.7
    # The angle range: whole steps of 5 degrees spanning the angle.
    lo = 5 * int((angle - 5) // 5) if angle else 0
    line(rows, variation, method, photo, kind, pw, ph, angle=angle, scale=scale, rot_begin=lo,
         rot_end=lo + 10 if angle else 0, rot_step=5, scale_begin=scales[0], scale_end=scales[1],
         scale_step=0.1, corr=corr, **kw)


def cases():
    rows = []
    g, b = "gpu_pattern", "gpu_pattern_binary"
    for p, (pw, ph) in (("camera", (24, 24)), ("astronaut", (48, 40)), ("coffee", (120, 96))):
        case(rows, "copy", g, p, "copy", pw, ph)
    case(rows, "turn", g, "rocket", "turn", 56, 48, angle=27.3)
    case(rows, "turn", g, "chelsea", "turn", 48, 48, angle=-61.6)
    case(rows, "scale", g, "astronaut", "turn", 48, 48, scale=0.8, scales=(0.7, 0.9))
    case(rows, "scale", g, "coffee", "turn", 48, 40, scale=1.25, scales=(1.1, 1.4))
    case(rows, "perspective", g, "camera", "turn", 64, 48, tilt=15)
    for look in ("noise:12", "blur:2", "jpeg:30", "light:0.6"):
        case(rows, look.split(":")[0], g, "astronaut", "copy", 48, 48, camera=look)
    case(rows, "paste", g, "camera", "paste", 56, 56, angle=33.0, drawing="texture")
    case(rows, "absent", g, "camera", "absent", 48, 40, drawing=pc.absent_cut("camera", False, "astronaut", 48,
                                                                              40, 0, 3000), at=(100.0, 100.0))
    # The binary matcher on drawings: sharp shapes and words.
    case(rows, "paste", b, "camera", "paste", 56, 56, drawing="shapes")
    case(rows, "paste", b, "coffee", "paste", 90, 30, angle=22.0, drawing="word")
    case(rows, "paste", b, "astronaut", "paste", 64, 64, angle=-47.0, drawing="shapes", camera="noise:8")
    case(rows, "scale", b, "rocket", "paste", 90, 30, scale=1.2, scales=(1.1, 1.3), drawing="word")
    case(rows, "absent", b, "coffee", "absent", 90, 30, drawing="word", at=(100.0, 100.0))
    # Rotation ranges as given: one angle (begin = end), a range narrower
    # than its step (searched at its ends and refined between), a wide range
    # across 0 and one that leaves 0 out.
    for meth, photo, kind, (pw, ph), angle, rng, drawing in (
            (g, "rocket", "turn", (56, 48), 25.0, (25, 25, 5), "-"),
            (g, "chelsea", "turn", (48, 48), 30.0, (20, 40, 30), "-"),
            (g, "astronaut", "turn", (48, 48), 25.0, (-30, 30, 5), "-"),
            (g, "coffee", "turn", (48, 40), -33.0, (-40, -20, 5), "-"),
            (b, "camera", "paste", (56, 56), 22.0, (22, 22, 5), "shapes"),
            (b, "astronaut", "paste", (64, 64), 37.0, (20, 40, 30), "shapes")):
        line(rows, "range", meth, photo, kind, pw, ph, angle=angle, rot_begin=rng[0], rot_end=rng[1],
             rot_step=rng[2], scale_begin=1.0, scale_end=1.0, scale_step=0.1, corr=0.7,
             drawing=drawing)
    realism(rows, g, b)
    # An exact copy in a photograph beside two look-alikes (the pattern
    # mirrored, and with its lower half from elsewhere), searched over a wide
    # range of angles and scales as a user would search for a part placed
    # anyhow: the copy's own pose must win.
    for meth, photo, (pw, ph) in ((g, "camera", (48, 48)), (g, "astronaut", (56, 56)), (g, "coffee", (64, 56)),
                                  (b, "coffee", (64, 64))):
        line(rows, "decoys", meth, photo, "decoys", pw, ph, rot_begin=-45, rot_end=45, rot_step=5, scale_begin=0.7,
             scale_end=1.3, scale_step=0.1, corr=0.8, camera="noise:3")
    # Binary patterns whose grid every 5 pixels sees little: a cut of a brick
    # wall whose grid holds two mortar lines (places along other mortar
    # scored 1 on the grid), and an even-sized drawing on 1 px stripes.
    line(rows, "grid", b, "brick", "copy", 48, 48, at=(176.5, 150.5), rot_begin=0, rot_end=0, rot_step=5,
         scale_begin=1.0, scale_end=1.0, scale_step=0.1, corr=0.7)
    for rng in ((0, 0), (-10, 10)):
        line(rows, "grid", b, "camera", "paste", 40, 40, drawing="stripes", rot_begin=rng[0], rot_end=rng[1],
             rot_step=5, scale_begin=1.0, scale_end=1.0, scale_step=0.1, corr=0.8)
    # Decoys beside copies of odd sizes close to the frame's edges.
    for meth, photo, (pw, ph), at in ((g, "chelsea", (39, 53), (20.0, 32.0)), (g, "astronaut", (45, 61), (23.0, 100.0)),
                                      (g, "camera", (47, 47), (487.0, 376.0))):
        line(rows, "decoys", meth, photo, "decoys", pw, ph, at=at, rot_begin=-45, rot_end=45, rot_step=5,
             scale_begin=0.7, scale_end=1.3, scale_step=0.1, corr=0.8, camera="noise:3")
    # A cut mostly of flat ground, its detail spread thin over many grey levels.
    line(rows, "decoys", g, "camera", "decoys", 96, 72, at=(351.5, 131.5), seed=433020, rot_begin=-45, rot_end=45,
         rot_step=5, scale_begin=0.7, scale_end=1.3, scale_step=0.1, corr=0.8, camera="noise:3")
    return rows


def realism(rows, g, b):
    """Drawings printed (halftone, uneven ink, a glint of light) on
    photographed surfaces and photographed, one 2000 x 1500 frame, and a
    look-alike: another drawing of the same style printed where the pattern
    is not."""
    case(rows, "printed", g, "brick", "paste", 64, 64, angle=12.0, drawing="texture", camera="noise:3",
         seed=3000, print="halftone")
    case(rows, "printed", b, "gravel", "paste", 64, 64, angle=-18.0, drawing="shapes", camera="noise:3",
         seed=3001, print="ink")
    case(rows, "printed", g, "grass", "paste", 56, 56, drawing="shapes", camera="blur:1", seed=3002,
         print="halftone,glare")
    case(rows, "large", b, "brick", "paste", 128, 128, angle=8.0, drawing="shapes", camera="noise:3", seed=3003,
         size=(2000, 1500), print="ink")
    case(rows, "absent", g, "gravel", "absent", 64, 64, drawing="other:shapes", camera="noise:3", seed=3004,
         at=(250.0, 200.0), print="halftone")


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cases.tsv")
    pc.write(out, cases(), INPUTS + ["print"])


if __name__ == "__main__":
    main()
