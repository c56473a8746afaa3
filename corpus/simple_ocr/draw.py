"""Lines of digits (or look-alike letters) on a label for the single-line
reader, and its pattern frames: the table's characters printed cleanly in
the same face and size (pattern_<size>.png)."""

from text import draw_label_case as draw  # noqa: F401
