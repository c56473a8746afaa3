"""What a camera does to a label: the placement and the degradations every
corpus family draws its pictures with.

A case is one line of a family's cases.tsv as a dict of strings. The camera
columns below are optional; a family's table carries those it varies:

  angle      in-plane turn of the label, degrees counter-clockwise as shown
  scale      label pixels -> picture pixels
  tilt       perspective: the label plane turned this many degrees out of
             the picture plane (up to 20), about an axis at tilt_axis degrees
  x, y       where the label's centre lands (default: the picture's centre)
  width, height  picture size (default 640 x 480)
  paper      the shade of the plain ground (default: light paper)
  photo      a photograph of skimage's data folder as the ground (file name,
             e.g. coffee.png); empty: plain paper
  clutter    number of foreign shapes and text scraps on the ground
  light      uneven light: 0 none .. 1 one side in deep shade
  contrast   1 full .. 0.2 washed out
  blur       Gaussian sigma in pixels
  noise      sensor noise sigma in grey levels
  jpeg       JPEG quality, 0 for none
  color      1: a colour picture (the ground and any colour label)

Every random choice comes from rng(case), seeded from the family and case
name, so a picture is the same on every machine with the same packages.
"""

import hashlib
import importlib.util
import math
import os

import cv2
import numpy as np
from PIL import Image

# Families are drawn in parallel by the build; one thread each.
cv2.setNumThreads(1)

PHOTO_DIR = os.path.join(os.path.dirname(importlib.util.find_spec("skimage").origin), "data")

FONT_DIRS = ["/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/opentype/urw-base35",
             "/usr/share/fonts/type1/urw-base35"]


def rng(case, salt=""):
    """A generator seeded from the case's family and name (and a salt)."""
    key = f"{case.get('family', '')}/{case['name']}/{salt}".encode()
    return np.random.default_rng(int.from_bytes(hashlib.sha256(key).digest()[:8], "little"))


def num(case, key, default=0.0):
    v = case.get(key, "")
    return float(v) if v not in ("", None) else default


def font(name):
    """A font file of the Debian font packages by file name."""
    for d in FONT_DIRS:
        p = os.path.join(d, name)
        if os.path.exists(p):
            return p
    raise FileNotFoundError(name)


def photograph(name, width, height, r, color=False):
    """A crop of a skimage photograph covering width x height, as float."""
    # PIL reads the photographs' colour profiles without libpng's warnings.
    with Image.open(os.path.join(PHOTO_DIR, name)) as im:
        img = np.array(im.convert("RGB" if color else "L"))
    if color:
        img = cv2.cvtColor(img, cv2.COLOR_RGB2BGR)
    h, w = img.shape[:2]
    f = max(width / w, height / h, 1.0) * r.uniform(1.0, 1.4)
    img = cv2.resize(img, (max(width, int(round(w * f))), max(height, int(round(h * f)))),
                     interpolation=cv2.INTER_LINEAR)
    h, w = img.shape[:2]
    x0 = int(r.integers(0, w - width + 1))
    y0 = int(r.integers(0, h - height + 1))
    return img[y0:y0 + height, x0:x0 + width].astype(np.float32)


def paper(width, height, r, color=False, shade=None):
    """A plain ground with a little texture: light paper unless a shade is
    given (a car's body behind a plate)."""
    base = r.uniform(190, 235) if shade is None else shade
    # Fibre texture: coarse noise, smoothed by its upscaling.
    coarse = r.standard_normal(((height + 3) // 4, (width + 3) // 4), dtype=np.float32) * 4
    g = base + cv2.resize(coarse, (width, height), interpolation=cv2.INTER_LINEAR)
    return np.dstack([g] * 3) if color else g


def clutter(img, count, r, keep_out=None):
    """Lines, boxes, discs and text scraps on the ground, away from keep_out
    (a polygon: the label's outline in the picture)."""
    h, w = img.shape[:2]
    fonts = [cv2.FONT_HERSHEY_SIMPLEX, cv2.FONT_HERSHEY_DUPLEX, cv2.FONT_HERSHEY_COMPLEX]
    drawn = 0
    for _ in range(count * 6):
        if drawn >= count:
            break
        layer = np.zeros((h, w), np.uint8)
        shade = float(r.uniform(0, 255))
        kind = int(r.integers(0, 4))
        x, y = int(r.integers(0, w)), int(r.integers(0, h))
        t = int(r.integers(1, 5))
        if kind == 0:
            cv2.line(layer, (x, y), (int(r.integers(0, w)), int(r.integers(0, h))), 255, t)
        elif kind == 1:
            cv2.rectangle(layer, (x, y), (x + int(r.integers(10, 80)), y + int(r.integers(10, 80))), 255, t)
        elif kind == 2:
            cv2.circle(layer, (x, y), int(r.integers(5, 40)), 255, -1 if t > 3 else t)
        else:
            text = "".join(chr(int(c)) for c in r.integers(65, 91, int(r.integers(3, 8))))
            cv2.putText(layer, text, (x, y), fonts[int(r.integers(0, 3))], float(r.uniform(0.4, 1.2)), 255, t)
        if keep_out is not None:
            mask = np.zeros((h, w), np.uint8)
            cv2.fillConvexPoly(mask, np.round(keep_out).astype(np.int32), 255)
            mask = cv2.dilate(mask, np.ones((15, 15), np.uint8))
            if np.any(layer & mask):
                continue
        sel = layer > 0
        img[sel] = shade
        drawn += 1
    return img


def homography(label_w, label_h, case, r):
    """Label pixels -> picture pixels: scale, turn, tilt, placement."""
    width = int(num(case, "width", 640))
    height = int(num(case, "height", 480))
    scale = num(case, "scale", 1.0)
    angle = math.radians(num(case, "angle", 0.0))
    tilt = math.radians(num(case, "tilt", 0.0))
    axis = math.radians(num(case, "tilt_axis", 0.0))
    cx = num(case, "x", width / 2.0)
    cy = num(case, "y", height / 2.0)
    # The label centred at the origin, in picture pixels, tilted in 3-D
    # about an axis in its plane and seen by a pinhole camera.
    corners = np.array([[-label_w / 2, -label_h / 2], [label_w / 2, -label_h / 2],
                        [label_w / 2, label_h / 2], [-label_w / 2, label_h / 2]]) * scale
    focal = 1.5 * max(width, height)
    ax, ay = math.cos(axis), math.sin(axis)
    c, s = math.cos(tilt), math.sin(tilt)
    # Rodrigues rotation about (ax, ay, 0).
    k = np.array([ax, ay, 0.0])
    kx = np.array([[0, 0, ay], [0, 0, -ax], [-ay, ax, 0]])
    rot = c * np.eye(3) + s * kx + (1 - c) * np.outer(k, k)
    dst = []
    for px, py in corners:
        p = rot @ np.array([px, py, 0.0])
        z = focal + p[2]
        u, v = focal * p[0] / z, focal * p[1] / z
        # Counter-clockwise as shown: y runs down in the picture.
        dst.append([u * math.cos(angle) + v * math.sin(angle) + cx,
                    -u * math.sin(angle) + v * math.cos(angle) + cy])
    src = np.array([[0, 0], [label_w, 0], [label_w, label_h], [0, label_h]], np.float32)
    # Pixel centres: the label's pixel (i, j) covers [i, i+1).
    return cv2.getPerspectiveTransform(src - 0.5, np.array(dst, np.float32) - 0.5), np.array(dst)


def paste(ground, label, H, supersample=True):
    """The label warped into the ground by H; returns the picture."""
    h, w = ground.shape[:2]
    color = ground.ndim == 3
    lab = label.astype(np.float32)
    if color and lab.ndim == 2:
        lab = np.dstack([lab] * 3)
    if not color and lab.ndim == 3:
        lab = cv2.cvtColor(lab, cv2.COLOR_BGR2GRAY)
    # Warping a label larger than it lands anti-aliases through an area
    # reduction first, as a lens integrates over a pixel.
    f = math.sqrt(abs(np.linalg.det(H[:2, :2]))) if supersample else 1.0
    pre = np.eye(3)
    if f < 0.9:
        small = cv2.resize(lab, (max(1, int(round(lab.shape[1] * f))), max(1, int(round(lab.shape[0] * f)))),
                           interpolation=cv2.INTER_AREA)
        sx, sy = lab.shape[1] / small.shape[1], lab.shape[0] / small.shape[0]
        pre = np.array([[sx, 0, 0.5 * sx - 0.5], [0, sy, 0.5 * sy - 0.5], [0, 0, 1]])
        lab = small
    M = H @ pre
    warped = cv2.warpPerspective(lab, M, (w, h), flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_CONSTANT)
    mask = cv2.warpPerspective(np.ones(lab.shape[:2], np.float32), M, (w, h), flags=cv2.INTER_LINEAR,
                               borderMode=cv2.BORDER_CONSTANT)
    if color:
        mask = mask[:, :, None]
    warped -= ground
    warped *= mask
    return ground + warped


def uneven_light(img, strength, r):
    h, w = img.shape[:2]
    a = r.uniform(0, 2 * math.pi)
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    ramp = ((xx - w / 2) * math.cos(a) + (yy - h / 2) * math.sin(a)) / math.hypot(w, h) + 0.5
    spot = np.exp(-(((xx - r.uniform(0, w)) ** 2 + (yy - r.uniform(0, h)) ** 2) / (2 * (0.4 * w) ** 2)))
    gain = (1 - strength * ramp) * (1 - 0.3 * strength + 0.3 * strength * spot)
    return img * (gain[:, :, None] if img.ndim == 3 else gain)


def degrade(img, case, r):
    """Light, contrast, blur, noise and JPEG, in the order a camera adds them."""
    light = num(case, "light")
    if light > 0:
        img = uneven_light(img, light, r)
    contrast = num(case, "contrast", 1.0)
    if contrast != 1.0:
        mean = float(img.mean())
        img = mean + (img - mean) * contrast
    blur = num(case, "blur")
    if blur > 0:
        img = cv2.GaussianBlur(img, (0, 0), blur)
    noise = num(case, "noise")
    if noise > 0:
        img = img + r.standard_normal(img.shape, dtype=np.float32) * np.float32(noise)
    out = np.clip(np.round(img), 0, 255).astype(np.uint8)
    quality = int(num(case, "jpeg"))
    if quality > 0:
        ok, buf = cv2.imencode(".jpg", out, [cv2.IMWRITE_JPEG_QUALITY, quality])
        out = cv2.imdecode(buf, cv2.IMREAD_UNCHANGED)
    return out


def ground(case, r):
    width = int(num(case, "width", 640))
    height = int(num(case, "height", 480))
    color = num(case, "color") > 0
    name = case.get("photo", "")
    shade = num(case, "paper", -1)
    if name:
        return photograph(name, width, height, r, color)
    return paper(width, height, r, color, shade if shade >= 0 else None)


def camera(label, case):
    """The picture of a label (grey or BGR uint8 array, its own quiet zone
    included) as the case's camera takes it; label None draws the ground
    alone (a picture where nothing may be read). Returns the uint8 picture
    and the label's outline in it."""
    r = rng(case, "camera")
    img = ground(case, r)
    outline = None
    H = None
    if label is not None:
        H, outline = homography(label.shape[1], label.shape[0], case, r)
    count = int(num(case, "clutter"))
    if count > 0:
        img = clutter(img, count, r, outline)
    if label is not None:
        img = paste(img, label, H)
    return degrade(img, case, r), outline


def save(img, path):
    # PNG keeps the degraded picture exactly; compression level fixed so the
    # files are the same everywhere.
    if not cv2.imwrite(path, img, [cv2.IMWRITE_PNG_COMPRESSION, 3]):
        raise IOError(path)
