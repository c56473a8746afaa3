"""Data Matrix symbols (zint, dmtxwrite, iec16022) as a camera takes them."""

from symbols import draw  # noqa: F401
