"""Code 39 labels (zint) as a camera takes them."""

from symbols import draw  # noqa: F401
