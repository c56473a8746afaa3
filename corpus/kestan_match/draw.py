"""kestan's feature match: a frame and its pattern per case."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pattern_scene  # noqa: E402


def draw(case, out_path):
    pattern_scene.write(case, out_path)
