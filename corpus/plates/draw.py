"""A licence plate in a scene, as the plate fixtures draw plates, or with
"decoy" a plate's body with no characters (text.plate_decoy)."""

import corpus_lib
import text


def draw(case, out_path):
    label = None
    if case.get("text"):
        label = text.plate_label(case["text"], case["face"], float(case["size"]))
    elif case.get("decoy"):
        label = text.plate_decoy(case["decoy"], case["face"], float(case["size"]))
    if label is not None:
        label = text.printed(label, case)
    img, _ = corpus_lib.camera(label, case)
    corpus_lib.save(img, out_path)
