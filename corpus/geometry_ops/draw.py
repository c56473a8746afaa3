"""Geometric frame operations against exact oracles: the input picture (a
photograph cut to an odd size) and, beside it as <name>.truth.png, the
output the operation's definition gives, computed with numpy in single
precision where the definition computes so, with the C library's sinf and
cosf. The frames' memory rows run bottom-up: the oracles work on memory rows
(the picture flipped) and flip back."""
import ctypes
import ctypes.util
import math
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402

F = np.float32
LIBM = ctypes.CDLL(ctypes.util.find_library("m"))
for _fn in (LIBM.sinf, LIBM.cosf):
    _fn.restype, _fn.argtypes = ctypes.c_float, [ctypes.c_float]


def planes(m):
    return m[:, :, None] if m.ndim == 2 else m


def back(out, like):
    out = np.clip(out, 0, 255).astype(np.uint8)
    return out[:, :, 0] if like.ndim == 2 else out


def bilinear256(p, u, v):
    """8-bit-fraction bilinear sample at u, v (1/256 pixel, integers); 0
    outside [0, 256 w) x [0, 256 d); a neighbour past the last column or row
    is the pixel itself."""
    d, w = p.shape[:2]
    inside = (u >= 0) & (u < 256 * w) & (v >= 0) & (v < 256 * d)
    u, v = np.where(inside, u, 0), np.where(inside, v, 0)
    c0, r0 = u >> 8, v >> 8
    c1, r1 = np.minimum(c0 + 1, w - 1), np.minimum(r0 + 1, d - 1)
    fx, fy = (u & 255)[:, :, None], (v & 255)[:, :, None]
    q = p.astype(np.int64)
    s = (q[r0, c0] * (256 - fx) * (256 - fy) + q[r0, c1] * fx * (256 - fy) + q[r1, c0] * (256 - fx) * fy +
         q[r1, c1] * fx * fy) >> 16
    return np.where(inside[:, :, None], s, 0)


def rotate(m, a):
    w, d = m.shape[1], m.shape[0]
    angle = F(F(a["Angle"][0]) * F(0.017453292519943295))
    s, c = F(LIBM.sinf(angle)), F(LIBM.cosf(angle))
    s, c = (F(0) if abs(s) < F(0.001) else s), (F(0) if abs(c) < F(0.001) else c)
    crop = a.get("Crop", [1])[0] != 0
    tw, td = w, d
    if not crop:
        if s == 0:
            tw, td = w, d
        elif c == 0:
            tw, td = d, w
        else:
            diag, phi = math.sqrt(w * w + d * d), math.atan(d / w)
            if c * s > 0:
                tw, td = int(abs(math.cos(phi - angle) * diag)), int(abs(math.sin(phi + angle) * diag))
            else:
                tw, td = int(abs(math.cos(phi + angle) * diag)), int(abs(math.sin(phi - angle) * diag))
    if angle == 0:
        return m
    scx, scy, tcx, tcy = (256 * w - 256) // 2, (256 * d - 256) // 2, 256 * tw // 2, 256 * td // 2
    if crop and "Rotation center" in a:
        scx = tcx = int(a["Rotation center"][0] * 256)
        scy = tcy = int(a["Rotation center"][1] * 256)
    yy, xx = np.mgrid[0:td, 0:tw]
    dx, dy = (256 * xx - tcx).astype(F), (256 * yy - tcy).astype(F)
    # Single precision, in this order; the position truncated to 1/256 pixel.
    u = (F(scx) + dx * c).astype(F) + (dy * s).astype(F)
    v = (F(scy) - dx * s).astype(F) + (dy * c).astype(F)
    u, v = u.astype(F), v.astype(F)
    inside = (u > -1) & (u < F(256 * w)) & (v > -1) & (v < F(256 * d))
    ui = np.where(inside, np.trunc(u), -1).astype(np.int64)
    vi = np.where(inside, np.trunc(v), -1).astype(np.int64)
    return back(bilinear256(planes(m), ui, vi), m)


def translate(m, a):
    """Returns the output and where it is judged: whole-pixel offsets
    everywhere; fractional ones away from the row and column that the
    shifted frame covers only in part (their passes are the implementer's)."""
    d, w = m.shape[:2]
    if any(v != int(v) for v in a["Offset"]):
        ox, oy = (int(F(v) * F(256)) for v in a["Offset"])
        yy, xx = np.mgrid[0:d, 0:w]
        u, v = 256 * xx - ox, 256 * yy - oy
        near = lambda p, n: ((p > -256) & (p < 256)) | ((p >= 256 * (n - 1)) & (p < 256 * (n + 1)))
        return back(bilinear256(planes(m), u, v), m), ~(near(u, w) | near(v, d))
    ox, oy = (int(v) for v in a["Offset"])
    out = np.zeros_like(m)
    for y in range(max(0, oy), min(d, d + oy)):
        for x in range(max(0, ox), min(w, w + ox)):
            out[y, x] = m[y - oy, x - ox]
    return out, None


def crop(m, a):
    cx, cy, width, height = a["Region"][:4]
    d, w = m.shape[:2]
    hw, hh = F(F(math.trunc(width)) * F(0.5)), F(F(math.trunc(height)) * F(0.5))
    x0, x1 = math.trunc(max(0, cx - hw + 0.5)), math.trunc(min(w, cx + hw + 0.5))
    y0, y1 = math.trunc(max(0, cy - hh + 0.5)), math.trunc(min(d, cy + hh + 0.5))
    return m[y0:y1, x0:x1]


def downsample(m, a):
    kx, ky = int(a["X axis - coefficient of decrease"][0]), int(a["Y axis - coefficient of decrease"][0])
    d, w = m.shape[:2]
    tw, td = w // kx, d // ky
    p = planes(m)[:td * ky, :tw * kx].astype(np.int64)
    sums = p.reshape(td, ky, tw, kx, p.shape[2]).sum(axis=(1, 3))
    return back(sums // (kx * ky), m)


def resample(m, tw, td, mode):
    d, w = m.shape[:2]
    p = planes(m).astype(F)
    sx, sy = F(F(w) / F(tw)), F(F(d) / F(td))
    xs, ys = np.arange(tw, dtype=F), np.arange(td, dtype=F)
    if mode == 0:
        cols, rows = np.trunc(xs * sx).astype(int), np.trunc(ys * sy).astype(int)
        return m[rows][:, cols]
    if mode == 1:
        u, v = (xs * sx).astype(F) - F(0.51), (ys * sy).astype(F) - F(0.51)
        c, r = np.trunc(u).astype(int), np.trunc(v).astype(int)
        fx, fy = (u - c.astype(F)).astype(F), (v - r.astype(F)).astype(F)
        gx, gy = (F(1) - fx).astype(F), (F(1) - fy).astype(F)
        c1, r1 = np.clip(c + 1, 0, w - 1), np.clip(r + 1, 0, d - 1)
        c, r = np.clip(c, 0, w - 1), np.clip(r, 0, d - 1)
        fx, gx = fx[None, :, None], gx[None, :, None]
        fy, gy = fy[:, None, None], gy[:, None, None]
        p00, p01 = p[r][:, c], p[r][:, c1]
        p10, p11 = p[r1][:, c], p[r1][:, c1]
        num = (p10 * (gx * fy + fx * fy + gx * gy) + p00 * (gx * fy + fx * gy + gx * gy) + p01 * (fx + gx * gy) +
               p11 * (fx + gx * fy))
        den = F(3) * (fx + gx * fy + gx * gy)
        return back(np.trunc((num / den).astype(F)), m)
    u, v = (xs * sx).astype(F) - F(0.5), (ys * sy).astype(F) - F(0.5)
    c, r = np.floor(u).astype(int), np.floor(v).astype(int)
    dx, dy = (u - c.astype(F)).astype(F), (v - r.astype(F)).astype(F)

    def spline(t):
        def cube(x):
            x = np.maximum(x, F(0)).astype(F)
            return (x * x * x).astype(F)
        return ((cube(t + F(2)) - F(4) * cube(t + F(1)) + F(6) * cube(t) - F(4) * cube(t - F(1))) / F(6)).astype(F)

    # The sum taken row by row: each of the four rows' column taps first, then
    # weighed by the row's weight (the formula's terms in single precision).
    taps = [(np.clip(c + k, 0, w - 1), spline((F(k) - dx).astype(F))[None, :, None]) for k in range(-1, 3)]
    total = np.zeros((td, tw, p.shape[2]), F)
    for n in range(-1, 3):
        rows = np.clip(r + n, 0, d - 1)
        wy = spline((dy - F(n)).astype(F))[:, None, None]
        line = np.zeros_like(total)
        for cols, wx in taps:
            line = (line + p[rows][:, cols] * wx).astype(F)
        total = (total + line * wy).astype(F)
    return back(np.trunc(total), m)


def oracle(case, m):
    op, a = case["op"], ps.case_inputs(case)
    if op == "rotate":
        return rotate(m, a)
    if op == "translate":
        return translate(m, a)
    if op == "crop":
        return crop(m, a)
    if op == "downsample":
        return downsample(m, a)
    mode = int(a["Type of interpolation"][0])
    d, w = m.shape[:2]
    if op == "oversample":
        kx, ky = int(a["X axis - coefficient of increase"][0]), int(a["Y axis - coefficient of increase"][0])
        tw, td = kx * w, ky * d
    else:
        tw, td = int(a["New width"][0]), int(a["New depth"][0])
    return m if (tw, td) == (w, d) else resample(m, tw, td, mode)

def draw(case, out_path):
    img = ps.photo_source(case, case["depth"] != "8")
    cv2.imwrite(out_path, img)
    truth, care = oracle(case, img[::-1]), None
    if isinstance(truth, tuple):
        truth, care = truth
    cv2.imwrite(out_path[:-4] + ".truth.png", np.ascontiguousarray(truth[::-1]))
    if care is not None:
        cv2.imwrite(out_path[:-4] + ".care.png", np.ascontiguousarray(np.where(care, 255, 0).astype(np.uint8)[::-1]))
