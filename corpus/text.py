"""Printed text as grey label arrays (PIL with the Debian fonts): lines of
text on paper and licence plates in narrow bold faces."""

import os

import numpy as np
from PIL import Image, ImageDraw, ImageFont

import corpus_lib

# Faces by the names the tables use.
FACES = {
    "DejaVu Sans": "DejaVuSans.ttf",
    "DejaVu Sans Bold": "DejaVuSans-Bold.ttf",
    "DejaVu Sans Mono": "DejaVuSansMono.ttf",
    "DejaVu Sans Condensed Bold": "DejaVuSansCondensed-Bold.ttf",
    "DejaVu Serif": "DejaVuSerif.ttf",
    "Nimbus Sans": "NimbusSans-Regular.otf",
    "Nimbus Sans Bold": "NimbusSans-Bold.otf",
    "Nimbus Sans Narrow Bold": "NimbusSansNarrow-Bold.otf",
    "Nimbus Mono": "NimbusMonoPS-Regular.otf",
}


def font(face, size):
    return ImageFont.truetype(corpus_lib.font(FACES[face]), int(round(size)))


def text_label(lines, face, size, pad=None, ground=238, ink=20, line_step=1.5):
    """Lines of text on a paper label, `size` pixels the font size; the
    label is `pad` pixels (default half the size) wider than the ink box on
    every side. Returns the grey label."""
    f = font(face, size)
    pad = int(round(size * 0.5)) if pad is None else pad
    step = int(round(size * line_step))
    widths = [int(np.ceil(f.getlength(t))) for t in lines]
    ascent, descent = f.getmetrics()
    w = max(widths) + 2 * pad
    h = (len(lines) - 1) * step + ascent + descent + 2 * pad
    img = Image.new("L", (w, h), ground)
    d = ImageDraw.Draw(img)
    for i, t in enumerate(lines):
        d.text((pad, pad + i * step), t, font=f, fill=ink)
    return np.array(img)


def plate_label(text, face, size):
    """A plate as the plate fixtures draw it: a white body with a dark rim,
    black characters 9 pixels apart, 16 pixels of margin."""
    f = font(face, size)
    glyphs = []
    for ch in text:
        box = f.getbbox(ch)
        glyph = Image.new("L", (box[2] - box[0] + 2, int(size * 1.5)), 0)
        ImageDraw.Draw(glyph).text((-box[0] + 1, 0), ch, font=f, fill=255)
        glyphs.append(np.array(glyph))
    top = min(int(np.argmax(g.any(axis=1))) for g in glyphs)
    bottom = max(len(g) - int(np.argmax(g[::-1].any(axis=1))) for g in glyphs)
    glyph_h = bottom - top
    rim, margin, gap = 3, 16, 9
    w = sum(g.shape[1] for g in glyphs) + gap * (len(glyphs) - 1) + 2 * margin
    h = glyph_h + 28
    plate = np.full((h, w), 245, np.float32)
    plate[:rim, :] = plate[-rim:, :] = 25
    plate[:, :rim] = plate[:, -rim:] = 25
    x = margin
    y0 = (h - glyph_h) // 2
    for g in glyphs:
        cut = g[top:bottom].astype(np.float32) / 255
        region = plate[y0:y0 + glyph_h, x:x + g.shape[1]]
        region[:] = region * (1 - cut) + 10 * cut
        x += g.shape[1] + gap
    return plate


def draw_label_case(case, out_path):
    """A case's label of text lines ("|" between them) through the camera,
    and its pattern frame beside it (the table's characters printed cleanly
    in the same face and size) the first time a case names it."""
    folder = os.path.dirname(out_path)
    face, size = case.get("face", "DejaVu Sans Mono"), float(case.get("size", 0) or 0)
    if case.get("pattern"):
        path = os.path.join(folder, case["pattern"])
        if not os.path.exists(path):
            corpus_lib.save(text_label([case["table"]], face, size), path)
    label = text_label(case["text"].split("|"), face, size) if case.get("text") else None
    img, _ = corpus_lib.camera(label, case)
    corpus_lib.save(img, out_path)
