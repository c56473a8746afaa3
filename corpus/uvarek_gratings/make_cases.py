"""Writes cases.tsv of uvarek's one-dimensional transforms: a cosine grating
of a whole number of cycles across a region (turned with it), under camera
variations. The truth is the coefficient that must peak in the band: the
number of cycles for the Fourier transform, twice it for the cosine
transform (its coefficient k is k / 2 cycles over the line; the grating's
phase spreads that peak, so the test takes its neighbours too). The band starts
past the lowest coefficients, where uneven light adds its own."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402

COLUMNS = ["name", "variation", "method", "fw", "fh", "region", "cycles", "phase", "begin", "end", "camera", "seed",
           "truth"]
METHODS = ["discrete_fourier_transform_1D", "discrete_cosine_transform_1D"]


def cases():
    rows = []
    rng = np.random.default_rng(59)
    # Upright regions: on a turned one the lines' span along the grating
    # depends on how the host lays them, which this truth does not model.
    looks = [("clean", "-"), ("clean", "-"), ("clean", "-"), ("clean", "-"), ("blur", "blur:1.5"),
             ("noise", "noise:12"), ("jpeg", "jpeg:25"), ("contrast", "contrast:0.3"), ("light", "light:0.4")]
    for i, (variation, look) in enumerate(looks * 2):
        method = METHODS[i % 2]
        fw, fh = 320, 240
        width = int(rng.integers(120, 200))
        height = int(rng.integers(30, 60))
        angle = round(float(rng.uniform(-180, 180)), 1) if variation == "turn" else 0.0
        cx, cy = round(fw / 2 + float(rng.uniform(-10, 10)), 1), round(fh / 2 + float(rng.uniform(-10, 10)), 1)
        cycles = int(rng.integers(6, 20))
        peak = cycles if method == METHODS[0] else 2 * cycles
        rows.append(dict(name="gratings_%s_%03d" % (variation, i), variation=variation, method=method, fw=fw, fh=fh,
                         region="%g,%g,%d,%d,%g" % (cx, cy, width, height, angle), cycles=cycles,
                         phase=round(float(rng.uniform(0, 360)), 1), begin=4, end=min(width // 2, 3 * peak),
                         camera=look, seed=2300 + i, truth=peak))
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
