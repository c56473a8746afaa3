"""A line of capitals and digits on a label for the Latin reader."""

import corpus_lib
import text


def draw(case, out_path):
    label = text.text_label([case["text"]], case["face"], float(case["size"])) if case.get("text") else None
    if label is not None:
        label = text.printed(label, case)
    img, _ = corpus_lib.camera(label, case)
    corpus_lib.save(img, out_path)
