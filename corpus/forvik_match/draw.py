"""forvik's geometric match: a frame and its pattern per case. Kind
"cutpaste": the pattern is a cut of another photograph ("cut:NAME@cx,cy"),
pasted turned and scaled into the case's photograph."""
import os
import sys

import cv2

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene  # noqa: E402


def cut_paste(case):
    name, _, at = case["drawing"][4:].partition("@")
    ox, oy = (float(v) for v in at.split(","))
    pattern = pattern_scene._cut(pattern_scene.photo(name, False), ox, oy, int(case["pw"]), int(case["ph"]))
    fw, fh = int(case["fw"]), int(case["fh"])
    frame = pattern_scene.covering(pattern_scene.photo(case["photo"], False), fw, fh)[:fh, :fw].copy()
    frame = pattern_scene.paste(frame, pattern, float(case["cx"]), float(case["cy"]), float(case["angle"]),
                                float(case["scale"]))
    return pattern_scene.camera(frame, case["camera"], int(case["seed"])), pattern


def draw(case, out_path):
    if case["kind"] != "cutpaste":
        pattern_scene.write(case, out_path)
        return
    frame, pattern = cut_paste(case)
    cv2.imwrite(out_path, frame)
    cv2.imwrite(pattern_scene.pattern_path(out_path), pattern)
