"""kestan's multiple-object search: the scene with its pasted copies, and
each object's picture beside it as <name>.<object>.png."""
import os
import sys

import cv2

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene as ps  # noqa: E402


def objects(case):
    out = {}
    for cell in case["objects"].split(";"):
        key, _, where = cell.partition("=")
        photo, _, box = where.partition("@")
        cx, cy, w, h = (int(v) for v in box.split(","))
        src = ps.photo(photo, False)
        out[key] = src[cy - h // 2:cy - h // 2 + h, cx - w // 2:cx - w // 2 + w].copy()
    return out


def draw(case, out_path):
    fw, fh = int(case["fw"]), int(case["fh"])
    frame = ps.photo(case["photo"], False)
    if fw > 2 * frame.shape[1]:  # a large frame: the photograph enlarged as it is, not stretched
        frame = ps.covering(frame, fw, fh)
    frame = cv2.resize(frame, (max(fw, frame.shape[1]), max(fh, frame.shape[0])))[:fh, :fw].copy()
    pictures = objects(case)
    for k, cell in enumerate(filter(None, case["placed"].split(";"))):
        key, _, pose = cell.partition(":")
        x, y, angle, scale = (float(v) for v in pose.split(","))
        # Each copy printed on its own: its screen and its glint its own.
        frame = ps.paste(frame, ps.printed(pictures[key], case, int(case["seed"]) + k), x, y, angle, scale)
    frame = ps.camera(frame, case["camera"], int(case["seed"]))
    cv2.imwrite(out_path, frame)
    for key, img in pictures.items():
        cv2.imwrite(out_path[:-4] + "." + key + ".png", img)
