"""Printed text as grey label arrays (PIL with the Debian fonts): lines of
text on paper and licence plates in narrow bold faces; the text families'
realistic rows (labels curved and printed as label_look.py does it) and
plate bodies with nothing to read."""

import math
import os

import numpy as np
from PIL import Image, ImageDraw, ImageFont

import corpus_lib
import label_look
import variations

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
    if label is not None:
        label = printed(label, case)
    img, _ = corpus_lib.camera(label, case)
    corpus_lib.save(img, out_path)


def printed(label, case):
    """The label as the case's look columns print and place it (curved,
    halftone, uneven ink, glint); untouched without them."""
    return label_look.apply(label, case, corpus_lib.rng(case, "look"))


def region(row, label_w, label_h, inset):
    """The region a user draws around a label's text (variations.region),
    over the label as its curve shows it: on a cylinder the text is
    foreshortened across the turn."""
    text_w, text_h = label_w - 2 * inset, label_h - 2 * inset
    arc = float(row.get("curve", "") or 0)
    if arc > 0:
        half = math.radians(arc) / 2
        across_width = int(float(row.get("curve_axis", "") or 0)) == 0
        radius = (label_w if across_width else label_h) / (2 * half)
        if across_width:
            text_w = 2 * radius * math.sin(min(half, text_w / (2 * radius)))
        else:
            text_h = 2 * radius * math.sin(min(half, text_h / (2 * radius)))
    variations.region(row, text_w, text_h, 0)


# Realistic rows after a family's rows(): (variation, columns) in order.
# Curves wrap a bottle (axis along the text's height, the line turning
# away) or lie along the line; "ground" puts the label on a textured
# photograph; the large frame is a photograph with uneven light.
REALISM_PLAN = [
    ("curved", {"curve": 90, "curve_axis": 0}),
    ("curved", {"curve": 140, "curve_axis": 0}),
    ("curved", {"curve": 120, "curve_axis": 90, "tilt": 10}),
    ("printed", {"print": "halftone"}),
    ("printed", {"print": "ink"}),
    ("printed", {"print": "glare"}),
    ("printed", {"print": "halftone,glare", "curve": 110, "curve_axis": 0, "ground": 1}),
    ("printed", {"print": "ink", "tilt": 14, "ground": 1}),
    ("large", {"print": "ink"}),
]

TEXTURED = ["brick.png", "grass.png", "gravel.png", "coffee.png", "chelsea.png"]

REALISM_COLUMNS = ["curve", "curve_axis", "print", "x", "y", "width", "height"]


def realism(family, fill, plan=None, large=(2048, 1536), turn=0.0):
    """Rows of labels where their users meet them: curved, printed through
    a halftone screen, with uneven ink, under a glint, on textured grounds,
    and a large frame on a photograph. Placement and frame size are set
    before fill(row, r, i) runs, so the family's region lands on the label;
    `turn` turns the labels in the plane up to that many degrees either way.
    A generator of its own leaves the earlier rows as they were."""
    r = variations.generator(family + " realism")
    out, count = [], {}
    for variation, look in plan or REALISM_PLAN:
        i = count.get(variation, 0)
        count[variation] = i + 1
        row = {"name": f"{variation}_{i:02d}", "variation": variation}
        row.update(variations.camera("clean", r))
        if turn:
            row["angle"] = round(float(r.uniform(-turn, turn)), 1)
        look = dict(look)
        if look.pop("ground", 0):
            row.update(photo=TEXTURED[int(r.integers(0, len(TEXTURED)))], noise=2,
                       light=round(float(r.uniform(0.1, 0.3)), 2))
        if "tilt" in look:
            row["tilt_axis"] = round(float(r.uniform(0, 180)), 1)
        row.update(look)
        if variation == "large":
            w, h = large
            row.update(width=w, height=h, photo=variations.GROUNDS[int(r.integers(0, len(variations.GROUNDS)))],
                       noise=3, light=round(float(r.uniform(0.1, 0.4)), 2),
                       x=int(r.uniform(0.25, 0.75) * w), y=int(r.uniform(0.25, 0.75) * h))
            if row["photo"] == "page.png":
                # A page of text is text to read beside the label.
                row["photo"] = "brick.png"
        fill(row, r, i)
        out.append(row)
    return out


def plate_decoy(kind, face, size):
    """A plate's body and rim with no characters on it: "blank" bare,
    "slats" a grille's horizontal slats, "bars" evenly spaced upright bars
    as wide as a character's stroke."""
    plate = plate_label("AB123CD", face, size)
    rim, margin = 3, 16
    plate[rim:-rim, rim:-rim] = 245
    h, w = plate.shape
    if kind == "slats":
        for y in range(14, h - 14, 14):
            plate[y:y + 6, margin:w - margin] = 30
    elif kind == "bars":
        stroke = max(4, int(round(size * 0.14)))
        for x in range(margin, w - margin - stroke, int(round(size * 0.55))):
            plate[14:h - 14, x:x + stroke] = 10
    elif kind != "blank":
        raise ValueError(kind)
    return plate


def digit_lookalikes(i, r, sizes, letters="SOBZIGg"):
    """A clean upright label of letters shaped like digits (S, O, B, Z, I, G,
    g) for the digit readers: no digit of their table is there to read."""
    size = sizes[i % 3]
    line = "".join(letters[int(k)] for k in r.integers(0, len(letters), int(r.integers(4, 9))))
    row = {"name": f"letters_{i:02d}", "variation": "letters", "face": "DejaVu Sans Mono", "size": size,
           "pattern": f"pattern_{size}.png", "table": "0123456789", "text": line, "truth": ""}
    row.update(variations.camera("clean", r))
    label = text_label([line], "DejaVu Sans Mono", size)
    region(row, label.shape[1], label.shape[0], size * 0.25)
    return row
