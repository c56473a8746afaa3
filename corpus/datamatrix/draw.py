"""Data Matrix symbols (zint, dmtxwrite, iec16022) as a camera takes them.

A case may also hold a symbol printed mirror-wise (column `mirror`): "alone"
draws the mirror image of the case's symbol and nothing else, "beside" puts
the mirror image of a second symbol (`mirror_data`) to the right of the
case's own on the same label. Photographed labels (`tilt2` set) are tilted about both axes by a near
camera. A mirror image is no symbol: a reader that took
the frame's rows the other way, or read a plane transposed, would read the
mirrored one and miss the upright one."""

import math

import cv2
import numpy as np

import corpus_lib
import symbols
from symbols import LABEL_MODULE, on_paper


def _symbol(case, data):
    encoder = case.get("encoder", "zint") or "zint"
    options = case.get("options", "").split()
    if encoder == "zint":
        return symbols.zint(case["symbology"], data, *options)
    if encoder == "dmtxwrite":
        return symbols.dmtxwrite(data, *options)
    return symbols.iec16022(data, *options)


def _close_homography(label_w, label_h, case, r):
    """corpus_lib's camera, tilted about both of the label's axes (`tilt` about
    its width, `tilt2` about its height) and nearer (`focal` frame sizes)."""
    width, height = int(corpus_lib.num(case, "width", 640)), int(corpus_lib.num(case, "height", 480))
    scale = corpus_lib.num(case, "scale", 1.0)
    angle = math.radians(corpus_lib.num(case, "angle"))
    tx, ty = math.radians(corpus_lib.num(case, "tilt")), math.radians(corpus_lib.num(case, "tilt2"))
    focal = corpus_lib.num(case, "focal", 1.5) * max(width, height)
    rx = np.array([[1, 0, 0], [0, math.cos(tx), -math.sin(tx)], [0, math.sin(tx), math.cos(tx)]])
    ry = np.array([[math.cos(ty), 0, math.sin(ty)], [0, 1, 0], [-math.sin(ty), 0, math.cos(ty)]])
    rot = ry @ rx
    dst = []
    for px, py in np.array([[-1, -1], [1, -1], [1, 1], [-1, 1]]) * [label_w / 2, label_h / 2] * scale:
        p = rot @ np.array([px, py, 0.0])
        u, v = focal * p[0] / (focal + p[2]), focal * p[1] / (focal + p[2])
        dst.append([u * math.cos(angle) + v * math.sin(angle) + width / 2,
                    -u * math.sin(angle) + v * math.cos(angle) + height / 2])
    src = np.array([[0, 0], [label_w, 0], [label_w, label_h], [0, label_h]], np.float32)
    return cv2.getPerspectiveTransform(src - 0.5, np.array(dst, np.float32) - 0.5), np.array(dst)


def draw(case, out_path):
    if case.get("tilt2", ""):
        plain = corpus_lib.homography
        corpus_lib.homography = _close_homography
        try:
            return symbols.draw(case, out_path)
        finally:
            corpus_lib.homography = plain
    mirror = case.get("mirror", "")
    if not mirror:
        return symbols.draw(case, out_path)
    sym = _symbol(case, case["data"])
    if mirror == "alone":
        sym = np.ascontiguousarray(sym[:, ::-1])
    else:
        other = np.ascontiguousarray(_symbol(case, case["mirror_data"])[:, ::-1])
        h = max(sym.shape[0], other.shape[0])
        pad = lambda s: np.pad(s, ((0, h - s.shape[0]), (0, 0)), constant_values=255)
        gap = np.full((h, 4 * LABEL_MODULE), 255, np.uint8)
        sym = np.hstack([pad(sym), gap, pad(other)])
    label = on_paper(sym, 2 * LABEL_MODULE)
    img, _ = corpus_lib.camera(label, dict(case, scale=str(float(case["module"]) / LABEL_MODULE)))
    corpus_lib.save(img, out_path)
