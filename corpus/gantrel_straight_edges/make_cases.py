"""Writes cases.tsv of gantrel's straight, line and best-line edge detection
by threshold and by contour: a straight border through (px, py) with its
normal at `normal` degrees, the object on the side the normal points to,
across a turned region whose scan lines run within 35 degrees of that
normal (along it in variation "square"), from the ground into the object. The truth is the border,
"px,py,direction" with its direction (normal + 90) in degrees."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402

COLUMNS = ["name", "variation", "method", "fw", "fh", "rx", "ry", "rw", "rh", "angle", "px", "py", "normal", "fg",
           "bg", "camera", "seed", "truth"]
METHODS = ["straight_edge_detection_by_threshold", "straight_edge_detection_by_contour",
           "line_edge_detection_by_threshold", "line_edge_detection_by_contour",
           "best_line_edge_detection_by_threshold", "best_line_edge_detection_by_contour"]


def cases():
    rows = []
    rng = np.random.default_rng(53)
    specs = [("clean", "-")] * 3 + [("blur", "blur:1.5"), ("noise", "noise:12"), ("jpeg", "jpeg:25"),
                                    ("contrast", "contrast:0.5"), ("light", "light:0.3")]
    for method in METHODS:
        short = method.split("_")[0] + "_" + method.split("_")[-1]
        for variation, spec in specs:
            fw, fh = 240, 240
            rx, ry = fw / 2 + float(rng.uniform(-8, 8)), fh / 2 + float(rng.uniform(-8, 8))
            angle = round(float(rng.uniform(-180, 180)), 1) if len(rows) % 3 else float(rng.choice([0, 90, 180, -90]))
            normal = round(angle + float(rng.uniform(-35, 35)), 1)
            # The border crosses the region's middle third along its scan lines.
            shift = float(rng.uniform(-20, 20))
            px = round(rx + shift * np.cos(np.radians(angle)), 2)
            py = round(ry + shift * np.sin(np.radians(angle)), 2)
            dark = bool(rng.integers(0, 2))
            fg, bg = (40, 210) if dark else (210, 40)
            rows.append(dict(name="%s_%s_%03d" % (short, variation, len(rows)), variation=variation, method=method,
                             fw=fw, fh=fh, rx=round(rx, 2), ry=round(ry, 2), rw=140,
                             rh=round(float(rng.uniform(70, 140)), 1), angle=angle, px=px, py=py, normal=normal,
                             fg=fg, bg=bg, camera=spec, seed=1100 + len(rows),
                             truth="%.2f,%.2f,%.1f" % (px, py, normal + 90)))
    # The border square to the scan lines, the region at quarter and eighth
    # turns: where the fit's axes swap, and where a fit runs vertical.
    square = np.random.default_rng(54)
    for k, method in enumerate(METHODS * 2):
        short = method.split("_")[0] + "_" + method.split("_")[-1]
        angle = [0.0, 45.0, 90.0, 135.0, 180.0, -90.0, -45.0, 270.0, 225.0, 315.0, -135.0, 0.0][k]
        rx, ry = 120 + float(square.uniform(-8, 8)), 120 + float(square.uniform(-8, 8))
        shift = float(square.uniform(-20, 20))
        px = round(rx + shift * np.cos(np.radians(angle)), 2)
        py = round(ry + shift * np.sin(np.radians(angle)), 2)
        dark = bool(square.integers(0, 2))
        fg, bg = (40, 210) if dark else (210, 40)
        rows.append(dict(name="%s_square_%03d" % (short, len(rows)), variation="square", method=method, fw=240,
                         fh=240, rx=round(rx, 2), ry=round(ry, 2), rw=140, rh=round(float(square.uniform(70, 140)), 1),
                         angle=angle, px=px, py=py, normal=angle, fg=fg, bg=bg, camera="-", seed=1100 + len(rows),
                         truth="%.2f,%.2f,%.1f" % (px, py, angle + 90)))
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
