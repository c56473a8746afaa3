"""EAN-13 and UPC-A labels (zint) as a camera takes them."""

from symbols import draw  # noqa: F401
