"""A licence plate in a scene, as the plate fixtures draw plates, or with
"decoy" a plate's body with no characters (text.plate_decoy); with "of" and
"zoom" the picture of case "of" scaled up whole by "zoom"."""

import cv2

import corpus_lib
import text


def draw(case, out_path):
    if case.get("of"):
        img = picture(dict(case, name=case["of"]))
        zoom = float(case["zoom"])
        size = (int(round(img.shape[1] * zoom)), int(round(img.shape[0] * zoom)))
        corpus_lib.save(cv2.resize(img, size, interpolation=cv2.INTER_LINEAR), out_path)
        return
    corpus_lib.save(picture(case), out_path)


def picture(case):
    label = None
    if case.get("text"):
        label = text.plate_label(case["text"], case["face"], float(case["size"]))
    elif case.get("decoy"):
        label = text.plate_decoy(case["decoy"], case["face"], float(case["size"]))
    if label is not None:
        label = text.printed(label, case)
    img, _ = corpus_lib.camera(label, case)
    return img
