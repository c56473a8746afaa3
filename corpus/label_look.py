"""What printing and the product do to a label before the camera sees it:
wrapped round a bottle or a can, printed through a halftone screen, with
uneven ink, under a glint of specular light. Optional case columns:

  curve       the arc of a cylinder the label wraps, degrees (0: flat); the
              label's middle faces the camera
  curve_axis  0: the cylinder's axis runs along the label's height (its
              width turns away), 90: along its width
  print       looks, comma-separated: halftone, ink, glare

The label's content stays what was encoded: these change how it is
printed and lit, never its modules' order.
"""

import math

import cv2
import numpy as np


def wrap(label, arc_deg, axis):
    """The label wrapped on a cylinder as the camera sees it head-on: its
    sides foreshortened and turned from the light."""
    if axis == 90:
        return np.ascontiguousarray(wrap(np.ascontiguousarray(label.T), arc_deg, 0).T)
    lab = label.astype(np.float32)
    h, w = lab.shape[:2]
    half_arc = math.radians(arc_deg) / 2
    radius = w / (2 * half_arc)
    out_w = max(2, int(round(2 * radius * math.sin(half_arc))))
    u = (np.arange(out_w, dtype=np.float64) + 0.5 - out_w / 2) / radius
    theta = np.arcsin(np.clip(u, -1, 1))
    src_x = (theta * radius + w / 2 - 0.5).astype(np.float32)
    map_x = np.tile(src_x, (h, 1))
    map_y = np.repeat(np.arange(h, dtype=np.float32)[:, None], out_w, axis=1)
    out = cv2.remap(lab, map_x, map_y, cv2.INTER_LINEAR, borderMode=cv2.BORDER_REPLICATE)
    # Light from a little to one side: the far sides darker.
    gain = (0.6 + 0.4 * np.cos(theta - 0.35)).astype(np.float32)
    return out * gain[None, :]


def halftone(label, r):
    """Ink through a 45-degree dot screen: the dark modules and a light tint
    of the paper printed as dots, drawn at twice the label's resolution and
    reduced."""
    lab = label.astype(np.float32)
    h, w = lab.shape[:2]
    big = cv2.resize(lab, (2 * w, 2 * h), interpolation=cv2.INTER_NEAREST)
    coverage = 1 - big / 255.0
    # Solid black printed at 80 %, the paper carries a 10 % tint.
    coverage = 0.1 + 0.7 * coverage
    period = float(r.uniform(5.0, 7.0))
    yy, xx = np.mgrid[0:2 * h, 0:2 * w].astype(np.float32)
    a = math.radians(45 + float(r.uniform(-10, 10)))
    xr = xx * math.cos(a) + yy * math.sin(a)
    yr = -xx * math.sin(a) + yy * math.cos(a)
    screen = (np.cos(2 * math.pi * xr / period) + np.cos(2 * math.pi * yr / period)) / 4 + 0.5
    ink = np.where(coverage > screen, 25.0, 240.0).astype(np.float32)
    return cv2.resize(ink, (w, h), interpolation=cv2.INTER_AREA)


def uneven_ink(label, r):
    """Ink spread that grows and shrinks across the label (bars a quarter
    module fatter in one place, thinner in another), a density that fades,
    voids in the ink and toner specks on the paper."""
    lab = label.astype(np.float32)
    h, w = lab.shape[:2]

    def field(cells, spread):
        coarse = r.standard_normal((max(2, h // cells), max(2, w // cells))).astype(np.float32) * spread
        return cv2.resize(coarse, (w, h), interpolation=cv2.INTER_CUBIC)

    soft = cv2.GaussianBlur(lab, (0, 0), 1.2)
    # The threshold moves the edges: a higher one spreads the ink.
    level = np.clip(128 + field(40, 45), 60, 200)
    ink = soft < level
    density = np.clip(35 + field(30, 25), 5, 110)
    out = np.where(ink, density, 235.0).astype(np.float32)
    voids = (r.random((h, w)) < 0.004) & ink
    out[cv2.dilate(voids.astype(np.uint8), np.ones((3, 3), np.uint8)) > 0] = 200
    specks = (r.random((h, w)) < 0.0015) & ~ink
    out[cv2.dilate(specks.astype(np.uint8), np.ones((2, 2), np.uint8)) > 0] = 60
    return cv2.GaussianBlur(out, (0, 0), 0.6)


def glare(label, r, along_height):
    """A specular highlight: a long bright streak (along the cylinder's axis
    on a curved label) that washes the ink out toward white."""
    lab = label.astype(np.float32)
    h, w = lab.shape[:2]
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    cx, cy = float(r.uniform(0.3, 0.7)) * w, float(r.uniform(0.3, 0.7)) * h
    if along_height:
        sx, sy = float(r.uniform(0.04, 0.08)) * w, 0.6 * h
    else:
        sx, sy = 0.6 * w, float(r.uniform(0.08, 0.15)) * h
    spot = np.exp(-((xx - cx) ** 2 / (2 * sx * sx) + (yy - cy) ** 2 / (2 * sy * sy)))
    strength = float(r.uniform(0.55, 0.8))
    return lab + (255 - lab) * strength * spot


def apply(label, case, r):
    """The label as printed and placed by the case's look columns; a case
    without them gets its label back untouched."""
    looks = [s for s in case.get("print", "").split(",") if s]
    arc = float(case.get("curve", "") or 0)
    axis = int(float(case.get("curve_axis", "") or 0))
    if not looks and arc <= 0:
        return label
    out = label
    if "halftone" in looks:
        out = halftone(out, r)
    if "ink" in looks:
        out = uneven_ink(out, r)
    if "glare" in looks:
        out = glare(out, r, along_height=arc <= 0 or axis == 0)
    if arc > 0:
        out = wrap(out, arc, axis)
    return np.clip(out, 0, 255)
