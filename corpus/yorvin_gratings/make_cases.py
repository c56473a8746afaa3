"""Writes cases.tsv of yorvin's two-dimensional FFT: a 256 x 256 frame of a
cosine grating of u cycles across and v up (a whole number of each), under
camera variations. The truth is the grating's frequency "u,v": the spectrum
must peak there (and at its mirror -u, -v), nowhere else but the mean's
place. No JPEG loss: its 8 x 8 blocks put real peaks into the spectrum. A frame is
size x size, or width x depth where the size gives both; frames without a grating have truth
"none"."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402

COLUMNS = ["name", "variation", "size", "u", "v", "phase", "camera", "seed", "truth"]


def cases():
    rows = []
    rng = np.random.default_rng(101)
    looks = [("clean", "-")] * 3 + [("blur", "blur:1"), ("noise", "noise:8"), ("noise", "noise:20"),
                                   ("contrast", "contrast:0.5")]
    for i, (variation, look) in enumerate(looks * 2):
        u, v = int(rng.integers(3, 60)), int(rng.integers(-60, 60))
        rows.append(dict(name="fft_%s_%03d" % (variation, i), variation=variation, size=256, u=u, v=v,
                         phase=round(float(rng.uniform(0, 360)), 1), camera=look, seed=3100 + i,
                         truth="%d,%d" % (u, v)))
    rows = rows + large(len(rows)) + bare(len(rows) + 1)
    return rows + deep(len(rows))


def large(first):
    """A camera-sized frame, 2048 across and 1536 up, resampled to 2048 x
    2048 by the transform, with a grating across only (gratings up a 4 : 3
    frame are in deep())."""
    r = np.random.default_rng(102)
    u, v = int(r.integers(40, 400)), 0
    return [dict(name="fft_large_%03d" % first, variation="large", size="2048x1536", u=u, v=v,
                 phase=round(float(r.uniform(0, 360)), 1), camera="noise:6", seed=3200 + first,
                 truth="%d,%d" % (u, v))]


def bare(first):
    """Frames with no grating (no cycles: the flat mid-grey ground) under the
    camera's noise and under strong noise alone: nothing but the mean may fill
    the spectrum (truth "none")."""
    return [dict(name="fft_bare_%03d" % (first + i), variation="bare", size=256, u=0, v=0, phase=90, camera=look,
                 seed=3200 + first + i, truth="none") for i, look in enumerate(("noise:4", "noise:30"))]


def deep(first):
    """Frames of 4 : 3 with a grating both across and up: resampled to N x N
    by the transform, the spectrum must peak at the grating and its mirror
    only (a plain stretch adds copies of the peak), and shown at the frame's
    depth it must keep both (no row of the spectrum dropped)."""
    sizes = [("2048x1536", 199, -273, "noise:6"), ("1024x768", 99, -137, "-"), ("256x192", 25, -34, "-"),
             ("256x192", 40, 61, "blur:1"), ("512x384", 7, -150, "noise:8")]
    return [dict(name="fft_deep_%03d" % (first + i), variation="deep", size=size, u=u, v=v,
                 phase=round(37.5 * (i + 1), 1), camera=look, seed=3300 + first + i, truth="%d,%d" % (u, v))
            for i, (size, u, v, look) in enumerate(sizes)] + aspects(first + len(sizes))


def aspects(first):
    """Frames whose width is no power of two, of several aspect ratios (4 : 3
    either way up, 16 : 9, 5 : 3, 2 : 1, 5 : 4): resampled along both sides,
    the spectrum must still peak at the grating and its mirror only."""
    sizes = [("800x600", 0, 15, "-"), ("600x800", 0, 15, "noise:4"), ("1280x960", 9, -21, "-"),
             ("640x360", 33, 4, "noise:4"), ("500x300", 0, -40, "-"), ("300x150", 21, 0, "blur:1"),
             ("1000x800", 17, 62, "noise:6"), ("96x72", 5, 11, "-")]
    return [dict(name="fft_aspect_%03d" % (first + i), variation="aspect", size=size, u=u, v=v,
                 phase=round(23.0 * (i + 1), 1), camera=look, seed=3400 + first + i, truth="%d,%d" % (u, v))
            for i, (size, u, v, look) in enumerate(sizes)]


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
