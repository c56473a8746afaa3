"""EAN-13, Code 128 and Code 39 labels (zint) for the GPU reader."""

from symbols import draw  # noqa: F401
