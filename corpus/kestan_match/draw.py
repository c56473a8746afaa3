"""kestan's feature match: a frame and its pattern per case; for a case
that saves its features from a region, the pattern pasted into a grey
photograph (<name>.save.png), turned by the "save_in" cell's angle if it has
one."""
import os
import sys

import cv2

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene  # noqa: E402


def draw(case, out_path):
    pattern_scene.write(case, out_path)
    if case.get("save_in"):
        ground, x0, y0, *turn = case["save_in"].split(",")
        x0, y0 = int(x0), int(y0)
        img = pattern_scene.photo(ground, False)[:320, :400].copy()
        pattern = cv2.imread(pattern_scene.pattern_path(out_path), cv2.IMREAD_GRAYSCALE)
        ph, pw = pattern.shape
        if turn:  # pasted turned about its centre, the region turned with it
            img = pattern_scene.paste(img, pattern, x0 + (pw - 1) / 2, y0 + (ph - 1) / 2, float(turn[0]), 1.0)
        else:
            img[y0:y0 + ph, x0:x0 + pw] = pattern
        cv2.imwrite(out_path[:-4] + ".save.png", img)
