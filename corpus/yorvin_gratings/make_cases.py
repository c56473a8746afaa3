"""Writes cases.tsv of yorvin's two-dimensional FFT: a 256 x 256 frame of a
cosine grating of u cycles across and v up (a whole number of each), under
camera variations. The truth is the grating's frequency "u,v": the spectrum
must peak there (and at its mirror -u, -v), nowhere else but the mean's
place. No JPEG loss: its 8 x 8 blocks put real peaks into the spectrum."""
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
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
