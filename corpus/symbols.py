"""Barcode symbols from the Debian encoders (zint, dmtxwrite, iec16022) as
grey label arrays: black modules on white paper, with a quiet zone."""

import os
import subprocess
import tempfile

import cv2
import numpy as np

# Labels are drawn this many pixels a module and reduced by the camera, so
# that edges between pixels come out anti-aliased as through a lens.
LABEL_MODULE = 4


def _read(path):
    img = cv2.imread(path, cv2.IMREAD_GRAYSCALE)
    if img is None:
        raise IOError(path)
    return img


def zint(symbology, data, *options):
    """A zint symbol at LABEL_MODULE pixels a module, quiet zones included."""
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "s.png")
        subprocess.run(["zint", "-b", symbology, "--scale", str(LABEL_MODULE / 2), "--quietzones",
                        "-o", out, "-d", data, *options], check=True, capture_output=True)
        return _read(out)


def dmtxwrite(data, *options):
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "s.png")
        subprocess.run(["dmtxwrite", "-d", str(LABEL_MODULE), "-m", str(2 * LABEL_MODULE), "-o", out, *options],
                       input=data.encode(), check=True, capture_output=True)
        return _read(out)


def iec16022(data, *options):
    """iec16022's text output (one character a module) drawn at
    LABEL_MODULE pixels a module with a two-module quiet zone."""
    res = subprocess.run(["iec16022", "-c", data, "-f", "Text", *options], check=True, capture_output=True,
                         text=True)
    rows = [r for r in res.stdout.splitlines() if r.strip()]
    bits = np.array([[c != " " for c in r.ljust(len(rows[0]))] for r in rows], bool)
    img = np.where(bits, 0, 255).astype(np.uint8)
    img = np.kron(img, np.ones((LABEL_MODULE, LABEL_MODULE), np.uint8))
    return np.pad(img, 2 * LABEL_MODULE, constant_values=255)


def on_paper(symbol, margin, shade=235):
    """The symbol on a label of paper `margin` pixels wider on each side."""
    lab = np.pad(symbol, margin, constant_values=255)
    return cv2.convertScaleAbs(lab, alpha=shade / 255.0)


def draw(case, out_path):
    """A family's draw(): the symbol of the case's encoder (zint, dmtxwrite
    or iec16022), symbology and data at `module` picture pixels a module;
    an empty data draws the ground alone."""
    import corpus_lib
    import label_look

    data = case.get("data", "")
    if data:
        encoder = case.get("encoder", "zint") or "zint"
        options = case.get("options", "").split()
        if encoder == "zint":
            sym = zint(case["symbology"], data, *options)
        elif encoder == "dmtxwrite":
            sym = dmtxwrite(data, *options)
        elif encoder == "iec16022":
            sym = iec16022(data, *options)
        else:
            raise ValueError(encoder)
        label = on_paper(sym, 2 * LABEL_MODULE)
        label = label_look.apply(label, case, corpus_lib.rng(case, "look"))
        case = dict(case, scale=str(float(case["module"]) / LABEL_MODULE))
    else:
        label = None
    img, _ = corpus_lib.camera(label, case)
    corpus_lib.save(img, out_path)
