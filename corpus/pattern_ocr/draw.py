"""Lines of digits on a label for the pattern-trained reader, and its
pattern frames: the table's characters printed cleanly in the same face and
size (pattern_<size>.png)."""

from text import draw_label_case as draw  # noqa: F401
