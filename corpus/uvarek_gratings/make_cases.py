"""Writes cases.tsv of uvarek's one-dimensional transforms: a cosine grating
of a whole number of cycles across a region (turned with it), under camera
variations. The truth is the coefficient that must peak in the band: the
number of cycles for the Fourier transform, twice it for the cosine
transform (its coefficient k is k / 2 cycles over the line; the grating's
phase spreads that peak, so the test takes its neighbours too). The band starts
past the lowest coefficients, where uneven light adds its own. Regions
without a grating have truth "none"."""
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
    return rows + large(len(rows)) + bare(len(rows) + 2)


def large(first):
    """A camera-sized frame for each method: a long region, tens of cycles
    across it."""
    rows = []
    rng = np.random.default_rng(60)
    for i, method in enumerate(METHODS):
        fw, fh = 2048, 1536
        width, height = int(rng.integers(1400, 1900)), int(rng.integers(200, 600))
        cx, cy = round(fw / 2 + float(rng.uniform(-60, 60)), 1), round(fh / 2 + float(rng.uniform(-60, 60)), 1)
        cycles = int(rng.integers(30, 120))
        peak = cycles if method == METHODS[0] else 2 * cycles
        k = first + i
        rows.append(dict(name="gratings_large_%03d" % k, variation="large", method=method, fw=fw, fh=fh,
                         region="%g,%g,%d,%d,0" % (cx, cy, width, height), cycles=cycles,
                         phase=round(float(rng.uniform(0, 360)), 1), begin=4, end=min(width // 2, 3 * peak),
                         camera="noise:6", seed=2400 + k, truth=peak))
    return rows


def bare(first):
    """Regions with no grating (cycles 0: the flat mid-grey ground), under
    the camera's noise and under strong noise alone: no coefficient of the
    band may stand out as a grating's (truth "none")."""
    rows = []
    for i, (method, look) in enumerate([(m, n) for n in ("noise:4", "noise:30") for m in METHODS]):
        k = first + i
        rows.append(dict(name="gratings_bare_%03d" % k, variation="bare", method=method, fw=320, fh=240,
                         region="160,120,180,50,0", cycles=0, phase=90, begin=4, end=60, camera=look,
                         seed=2400 + k, truth="none"))
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
