"""EAN-13 and UPC-A labels (zint) as a camera takes them; labels with a
"bars" cell are drawn here from those 13 digits, whatever their check digit,
so that a near-miss code can be printed."""

import cv2
import numpy as np

import corpus_lib
import symbols

L_CODES = ["0001101", "0011001", "0010011", "0111101", "0100011", "0110001", "0101111", "0111011", "0110111",
           "0001011"]
# The left half's parity (L or G) by the first digit.
PARITY = ["LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG", "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"]


def modules(digits):
    """The 95 modules of an EAN-13 symbol, "1" for a bar."""
    r_codes = ["".join("1" if b == "0" else "0" for b in c) for c in L_CODES]
    left = "".join(L_CODES[int(d)] if p == "L" else r_codes[int(d)][::-1]
                   for d, p in zip(digits[1:7], PARITY[int(digits[0])]))
    return "101" + left + "01010" + "".join(r_codes[int(d)] for d in digits[7:]) + "101"


def bars(digits):
    """The symbol at LABEL_MODULE pixels a module, 60 modules tall, with
    quiet zones of 11 and 7 modules."""
    row = np.array([0 if m == "1" else 255 for m in "0" * 11 + modules(digits) + "0" * 7], np.uint8)
    img = np.repeat(np.tile(row, (60, 1)), symbols.LABEL_MODULE, axis=1)
    return cv2.resize(img, (img.shape[1], 60 * symbols.LABEL_MODULE), interpolation=cv2.INTER_NEAREST)


def draw(case, out_path):
    if not case.get("bars"):
        symbols.draw(case, out_path)
        return
    label = symbols.on_paper(bars(case["bars"]), 2 * symbols.LABEL_MODULE)
    img, _ = corpus_lib.camera(label, dict(case, scale=str(float(case["module"]) / symbols.LABEL_MODULE)))
    corpus_lib.save(img, out_path)
