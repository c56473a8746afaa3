"""Writes cases.tsv of gantrel's straight, line and best-line edge detection
by threshold and by contour: a straight border through (px, py) with its
normal at `normal` degrees, the object on the side the normal points to,
across a turned region whose scan lines run within 35 degrees of that
normal (along it in variation "square"), from the ground into the object;
in variation "dust" specks of the object's shade lie on the ground before
the border and every transition of a scan line is taken. The truth is the
border, "px,py,direction" with its direction (normal + 90) in degrees."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402

COLUMNS = ["name", "variation", "method", "fw", "fh", "rx", "ry", "rw", "rh", "angle", "px", "py", "normal", "specks",
           "all", "fg", "bg", "camera", "seed", "truth", "ground"]
METHODS = ["straight_edge_detection_by_threshold", "straight_edge_detection_by_contour",
           "line_edge_detection_by_threshold", "line_edge_detection_by_contour",
           "best_line_edge_detection_by_threshold", "best_line_edge_detection_by_contour"]


def cases():
    rows = []
    rng = np.random.default_rng(53)
    looks = [("clean", "-")] * 3 + [("blur", "blur:1.5"), ("noise", "noise:12"), ("jpeg", "jpeg:25"),
                                    ("contrast", "contrast:0.5"), ("light", "light:0.3")]
    for method in METHODS:
        short = method.split("_")[0] + "_" + method.split("_")[-1]
        for variation, look in looks:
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
                             fg=fg, bg=bg, camera=look, seed=1100 + len(rows),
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
    # Dust on the ground before the border, specks of the object's shade
    # long enough to count as objects, every transition of a scan line taken:
    # the fit is to keep to the border.
    dust = np.random.default_rng(55)
    for k, method in enumerate(METHODS * 2):
        short = method.split("_")[0] + "_" + method.split("_")[-1]
        rx, ry = 120 + float(dust.uniform(-8, 8)), 120 + float(dust.uniform(-8, 8))
        angle = round(float(dust.uniform(-180, 180)), 1)
        normal = round(angle + float(dust.uniform(-30, 30)), 1)
        shift = float(dust.uniform(5, 25))
        px = round(rx + shift * np.cos(np.radians(angle)), 2)
        py = round(ry + shift * np.sin(np.radians(angle)), 2)
        rh = round(float(dust.uniform(90, 140)), 1)
        specks = []
        n, t = np.radians(normal), np.radians(angle)
        wanted = int(dust.integers(6, 13))
        while len(specks) < wanted:
            # Inside the region, on the ground 10 px or more before the border.
            u, v = float(dust.uniform(-62, 62)), float(dust.uniform(-rh / 2 + 6, rh / 2 - 6))
            x, y = rx + u * np.cos(t) - v * np.sin(t), ry + u * np.sin(t) + v * np.cos(t)
            if (x - px) * np.cos(n) + (y - py) * np.sin(n) < -10 - 6:
                specks.append("%.2f,%.2f,%.1f" % (x, y, float(dust.uniform(4, 6))))
        dark = bool(dust.integers(0, 2))
        fg, bg = (40, 210) if dark else (210, 40)
        rows.append(dict(name="%s_dust_%03d" % (short, len(rows)), variation="dust", method=method, fw=240, fh=240,
                         rx=round(rx, 2), ry=round(ry, 2), rw=140, rh=rh, angle=angle, px=px, py=py, normal=normal,
                         specks=";".join(specks), all=1, fg=fg, bg=bg, camera="-", seed=1100 + len(rows),
                         truth="%.2f,%.2f,%.1f" % (px, py, normal + 90)))
    return rows + realism(len(rows))


def realism(first):
    """Borders on photographed surfaces (a texture that changes the shades by
    a tenth at most, so it makes no edge of its own), a region on such a
    surface that no border crosses (nothing to find: truth "none"), and two
    2000 x 1500 frames with the part drawn as a camera sees it close up."""
    rng = np.random.default_rng(56)
    grounds = ["brick", "gravel", "grass", "page", "camera"]
    plan = [(m, "textured", 240, 240, grounds[k % 4]) for k, m in enumerate(METHODS)]
    plan += [(m, "empty", 240, 240, grounds[k]) for k, m in enumerate(METHODS[:2])]
    plan += [(METHODS[0], "large", 2000, 1500, grounds[4]), (METHODS[5], "large", 2000, 1500, grounds[1])]
    rows = []
    for method, variation, fw, fh, ground in plan:
        short = method.split("_")[0] + "_" + method.split("_")[-1]
        big = fw / 400 if variation == "large" else 1.0  # the region well inside the frame
        rx, ry = fw / 2 + float(rng.uniform(-8, 8)) * big, fh / 2 + float(rng.uniform(-8, 8)) * big
        angle = round(float(rng.uniform(-180, 180)), 1)
        normal = round(angle + float(rng.uniform(-35, 35)), 1)
        shift = float(rng.uniform(-20, 20)) * big
        px = round(rx + shift * np.cos(np.radians(angle)), 2)
        py = round(ry + shift * np.sin(np.radians(angle)), 2)
        dark = bool(rng.integers(0, 2))
        fg, bg = (40, 210) if dark else (210, 40)
        row = dict(name="%s_%s_%03d" % (short, variation, first + len(rows)), variation=variation, method=method,
                   fw=fw, fh=fh, rx=round(rx, 2), ry=round(ry, 2), rw=round(140 * big, 1),
                   rh=round(float(rng.uniform(70, 140)) * big, 1), angle=angle, px=px, py=py, normal=normal,
                   fg=fg, bg=bg, camera="noise:3", seed=1100 + first + len(rows),
                   truth="%.2f,%.2f,%.1f" % (px, py, normal + 90), ground=ground)
        if variation == "empty":  # the border far outside the frame
            row.update(px=round(rx + 1000 * np.cos(np.radians(normal)), 2),
                       py=round(ry + 1000 * np.sin(np.radians(normal)), 2), truth="none")
        rows.append(row)
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
