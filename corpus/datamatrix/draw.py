"""Data Matrix symbols (zint, dmtxwrite, iec16022) as a camera takes them.

A case may also hold a symbol printed mirror-wise (column `mirror`): "alone"
draws the mirror image of the case's symbol and nothing else, "beside" puts
the mirror image of a second symbol (`mirror_data`) to the right of the
case's own on the same label. Photographed labels (`tilt2` set) are tilted about both axes by a near
camera. A case with `quiet` set puts its symbol on paper that ends that many
modules past the symbol's own extent; with `label_module` equal to `module`
as well, each module is drawn on whole picture pixels, edges unsmoothed. A
mirror image is no symbol: a reader that took the frame's rows the other way,
or read a plane transposed, would read the mirrored one and miss the upright
one."""

import contextlib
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


@contextlib.contextmanager
def _close_camera():
    plain = corpus_lib.homography
    corpus_lib.homography = _close_homography
    try:
        yield
    finally:
        corpus_lib.homography = plain


def _own_label(case):
    """The symbol cut to its own extent (every encoder's quiet zone dropped),
    `label_module` label pixels a module (LABEL_MODULE unless given), on
    paper `quiet` modules wider on each side."""
    sym = _symbol(case, case["data"])
    ys, xs = np.nonzero(sym < 128)
    sym = sym[ys.min():ys.max() + 1, xs.min():xs.max() + 1]
    px = int(corpus_lib.num(case, "label_module", LABEL_MODULE))
    if px != LABEL_MODULE:
        cells = sym[LABEL_MODULE // 2::LABEL_MODULE, LABEL_MODULE // 2::LABEL_MODULE]
        sym = np.kron(cells, np.ones((px, px), np.uint8))
    label = on_paper(sym, int(corpus_lib.num(case, "quiet")) * px)
    return label, float(case["module"]) / px


def draw(case, out_path):
    if case.get("quiet", ""):
        label, scale = _own_label(case)
        with _close_camera() if case.get("tilt2", "") else contextlib.nullcontext():
            img, _ = corpus_lib.camera(label, dict(case, scale=str(scale)))
        return corpus_lib.save(img, out_path)
    if case.get("tilt2", ""):
        with _close_camera():
            return symbols.draw(case, out_path)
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
