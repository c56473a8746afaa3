"""Writes cases.tsv of mirvok's GPU filters (HSL colour filtration, local
thresholding and grey levels, shock sharpening, shock morphology, denoise)
on grey and colour photographs cut to odd sizes and small, and one enlarged
to a camera's frame. The truth is the
picture that draw.py's CPU oracle of each filter's definition computes
beside the input; pixels whose answer turns on a comparison closer than the
GPU's single precision can tell are left out (<name>.care.png), as are
those within a quarter pixel of an activity region's outline (a pixel is in
it by the host's rule), and where the GPU's
floats round a value half-way between two grey levels, the answer may
differ by `tolerance` grey levels. Inputs as in the filters family ("name=v[,v...]" cells
separated by ";"); colours are R, G, B in 0..1."""
import os
import sys

HSL = "gpu_HSL_filter"
GREY = "gpu_grayscale_filter"
OPS = [(HSL, "color=0.55,0.3,0.15;color tolerance=25;minimal lightness=0.1;maximal lightness=0.9;"
             "minimal saturation=0.15;maximal saturation=1;foreground color=1,1,1;background color=0,0,0", "0"),
       (HSL, "color=0.8,0.1,0.1;color tolerance=40;minimal saturation=0.3;foreground color=1,0,0;"
             "background color=0,0,1", "0"),
       (HSL, "color=0.2,0.4,0.8;color tolerance=60;maximal lightness=0.7", "1"),
       (GREY, "threshold mode og number of gray levels=0;threshold=0.45", "0"),
       (GREY, "threshold mode og number of gray levels=1;side of the picture area for local brightness=15;"
              "sensitivity=0.05", "0"),
       (GREY, "threshold mode og number of gray levels=1;side of the picture area for local brightness=30;"
              "sensitivity=0.02;sensitivity for red color=0.5;negative=1", "0"),
       (GREY, "threshold mode og number of gray levels=4;sensitivity for blue color=-0.5", "0"),
       (GREY, "threshold mode og number of gray levels=6;negative=1", "0"),
       ("gpu_shock_sharpness_filter", "number of iterations=1;intensity=0.5", "1"),
       ("gpu_shock_sharpness_filter", "number of iterations=3;intensity=0.8", "1"),
       ("gpu_shock_morphologic_filter", "number of iterations=1;intensity=0.5", "1"),
       ("gpu_shock_morphologic_filter", "number of iterations=2;intensity=1", "1"),
       ("gpu_denoise_filter", "number of iterations=1", "1"),
       ("gpu_denoise_filter", "number of iterations=3", "1")]
CUTS = [("coffee", 151, 71, 61, 43), ("astronaut", 181, 97, 53, 47), ("chelsea", 211, 101, 1, 29),
        ("rocket", 90, 200, 37, 1)]
THIN = [(HSL, OPS[1][1], "0"), (GREY, OPS[4][1], "0"), ("gpu_shock_sharpness_filter", OPS[8][1], "1"),
        ("gpu_denoise_filter", OPS[12][1], "1")]
# An activity region (centre, size, angle; frame coordinates): the filter
# inside it, the source (or black, without the copy flag) outside. The passes
# but the last draw into the filter's own textures, which have no stencil:
# they filter the whole frame.
NO_COPY = ";copy region neighborhood into the image=0"
REGION = [(HSL, OPS[1][1] + ";activity region=30.5,20,40,24,0", "0"),
          (GREY, OPS[4][1] + ";activity region=28,22,36,30,25" + NO_COPY, "0"),
          ("gpu_shock_sharpness_filter", OPS[8][1] + ";activity region=24,24,30,20,-40", "1"),
          ("gpu_denoise_filter", OPS[12][1] + ";activity region=30,21,44,26,12" + NO_COPY, "1"),
          ("gpu_shock_sharpness_filter", OPS[9][1] + ";activity region=31,22,36,26,20", "1"),
          ("gpu_shock_morphologic_filter", OPS[11][1] + ";activity region=25,23,30,30,0", "1")]
# A region drawn exactly round the frame or a patch of it (centre (min +
# max) / 2, size max - min + 1; edges on half pixels): the filter reaches its
# last row and column.
REGION_BOX = [(HSL, OPS[1][1] + ";activity region=30,21,61,43,0", "0"),
              (GREY, OPS[4][1] + ";activity region=26,23,53,47,0" + NO_COPY, "0"),
              (HSL, OPS[0][1] + ";activity region=20.5,15.5,6,4,0", "0"),
              ("gpu_denoise_filter", OPS[12][1] + ";activity region=20.5,15.5,6,4,90" + NO_COPY, "1")]
# A frame of a camera's size: the filter's textures and their coordinates
# at 2048 texels across; a photograph enlarged to cover it, with the
# camera's noise.
LARGE = [(GREY, OPS[4][1], "0", "32", ("coffee", 0, 0, 2048, 1536))]
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402

COLUMNS = ["name", "variation", "module", "op", "inputs", "depth", "tolerance", "photo", "x", "y", "w", "h",
           "truth"]


def row(rows, variation, op, inputs, tolerance, depth, cut):
    photo, x, y, w, h = cut
    rows.append(dict(name="%s_%s_%03d" % (op[4:], depth, len(rows)), variation=variation, module="mirvok", op=op,
                     inputs=inputs, depth=depth, tolerance=tolerance, photo=photo, x=x, y=y, w=w, h=h,
                     truth="picture"))


def cases():
    rows = []
    for i, (op, inputs, tolerance) in enumerate(OPS):
        for depth, cut in (("32", CUTS[i % 2]), ("8", CUTS[(i + 1) % 2])):
            row(rows, op[4:], op, inputs, tolerance, depth, cut)
    for i, (op, inputs, tolerance) in enumerate(REGION):
        row(rows, "region", op, inputs, tolerance, ("32", "8")[i % 2], CUTS[i % 2])
    for op, inputs, tolerance in THIN:
        for cut in CUTS[2:]:
            row(rows, "thin", op, inputs, tolerance, "32", cut)
    for op, inputs, tolerance, depth, cut in LARGE:
        row(rows, "large", op, inputs, tolerance, depth, cut)
    for i, (op, inputs, tolerance) in enumerate(REGION_BOX):
        row(rows, "region_box", op, inputs, tolerance, ("32", "8")[i % 2], CUTS[i % 2])
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
