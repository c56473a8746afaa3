"""Lines of digits (or look-alike letters) on a label for the single-line
reader, and its pattern frames: the table's characters printed cleanly in
the same face and size (pattern_<size>.png)."""

import os

import corpus_lib
import text


def draw(case, out_path):
    folder = os.path.dirname(out_path)
    face, size = case.get("face", "DejaVu Sans Mono"), float(case.get("size", 0) or 0)
    if case.get("pattern"):
        path = os.path.join(folder, case["pattern"])
        if not os.path.exists(path):
            corpus_lib.save(text.text_label([case["table"]], face, size), path)
    label = text.text_label(case["text"].split("|"), face, size) if case.get("text") else None
    img, _ = corpus_lib.camera(label, case)
    corpus_lib.save(img, out_path)
