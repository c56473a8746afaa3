"""Writes cases.tsv of the filter operations: jorvel's convolutions, binary
morphology, skeleton and flat field, and wostra's GPU filter requests, on grey
and colour photographs cut to odd sizes, on frames of one row and one
column and on photographs enlarged to a camera's frame. The truth is the picture draw.py's oracle computes beside the input
(compared pixel for pixel, B, G and R). An input cell is "name=v[,v...]" and
cells are separated by ";"."""
import os
import sys

# (module, method, inputs)
OPS = [("jorvel", "blur", "Kernel radius=1;Pass-through rating=0.5"),
       ("jorvel", "blur", "Kernel radius=2;Pass-through rating=0.2"),
       ("jorvel", "blur", "Kernel radius=1;Pass-through rating=1"),
       ("jorvel", "gaussian", "Kernel radius=1"), ("jorvel", "gaussian", "Kernel radius=4"),
       ("jorvel", "mean", "Kernel radius=1"), ("jorvel", "mean", "Kernel radius=3"),
       ("jorvel", "laplacian_high_boost_1", "High-boost coefficient=4"),
       ("jorvel", "laplacian_high_boost_2", "High-boost coefficient=1"),
       ("jorvel", "laplacian_high_boost_3", "High-boost coefficient=0.5"),
       ("jorvel", "kernel_3x3", "Kernel source=0,1,0.5,-1,0.75,0.25,-0.5,0,1"),
       ("jorvel", "kernel_5x5", "Kernel source=" + ",".join("%g" % ((i * 7) % 11 / 20 - 0.2) for i in range(25))),
       ("jorvel", "kernel", "Kernel width=3;Kernel height=5;Kernel source=" +
        ",".join("%g" % ((i * 5) % 7 / 10 - 0.15) for i in range(15))),
       ("jorvel", "kernel", "Kernel width=5;Kernel height=1;Kernel source=0.1,0.2,0.4,0.2,0.1"),
       ("jorvel", "dilation", "Times to repeat=1;Threshold=0.45"),
       ("jorvel", "dilation", "Times to repeat=2;Threshold=0.6"),
       ("jorvel", "erosion", "Times to repeat=1;Threshold=0.5"),
       ("jorvel", "erosion", "Times to repeat=3;Threshold=0.4"),
       ("jorvel", "opening", "Times to repeat=1;Threshold=0.5"),
       ("jorvel", "opening", "Times to repeat=2;Threshold=0.55"),
       ("jorvel", "closing", "Times to repeat=1;Threshold=0.5"),
       ("jorvel", "closing", "Times to repeat=3;Threshold=0.42"),
       ("jorvel", "edge", "Standard deviation=1;Threshold=0.5"),
       ("jorvel", "edge", "Standard deviation=1.6;Threshold=0.3"),
       ("jorvel", "skeletonization", "Maximum number of iterations=0;Threshold=0.45"),
       ("jorvel", "skeletonization", "Maximum number of iterations=2;Threshold=0.55")]
# The 2D kernels also take 24-bit frames.
THREE_BYTES = [("jorvel", "laplacian_high_boost_2", "High-boost coefficient=1"),
               ("jorvel", "kernel_3x3", "Kernel source=0,1,0.5,-1,0.75,0.25,-0.5,0,1"),
               ("jorvel", "blur", "Kernel radius=1;Pass-through rating=0.3"),
               ("jorvel", "erosion", "Times to repeat=1;Threshold=0.5")]
FLAT = [("jorvel", "flat_field", "")]
# wostra hands each filter to a host service; the module's part is the
# request, and this host's service answers the input in 32 bits.
WOSTRA = [("wostra", "gaussian_1", "", "GPU_basic"),
          ("wostra", "user_kernel_3x3", "kernel 3x3=0,1,0,1,-4,1,0,1,0", "GPU_k3x3"),
          ("wostra", "dilation_8", "threshold=0.4", "GPU_morph"),
          ("wostra", "user_erosion_5x5", "threshold=0.5;structure element 5x5=" + ",".join(["1"] * 25),
           "GPU_morph5x5"),
          ("wostra", "color_median", "intensity=0.8", "GPU_cmorph"),
          ("wostra", "grayscale", "level=4;threshold=0.3", "GPU_area"),
          ("wostra", "user_kernel_5x5", "kernel 5x5=" + ",".join("%g" % (i % 5 - 2) for i in range(25)), "GPU_k5x5"),
          ("wostra", "user_hit_and_miss_3x3", "structure element 3x3=1,-1,1,0,1,0,-1,1,-1", "GPU_morph3x3"),
          ("wostra", "user_color_extreme_3x3", "structure element 3x3=0,1,0,1,1,1,0,1,0", "GPU_cmorph3x3"),
          ("wostra", "user_color_dilation_5x5", "structure element 5x5=" + ",".join("%d" % (i % 2) for i in range(25)),
           "GPU_cmorph5x5")]
CUTS = [("astronaut", 51, 37, 97, 71), ("coffee", 23, 11, 83, 61), ("camera", 100, 60, 64, 1),
        ("chelsea", 5, 9, 1, 47), ("rocket", 40, 30, 71, 53)]
THIN = [("jorvel", "gaussian", "Kernel radius=2"), ("jorvel", "kernel_3x3", "Kernel source=1,2,1,0,0,0,-1,-2,-1"),
        ("jorvel", "dilation", "Times to repeat=1;Threshold=0.5"), ("jorvel", "skeletonization",
                                                                    "Maximum number of iterations=0;Threshold=0.5")]
# Frames of a camera's size, where the filters split the rows between
# threads: a photograph enlarged to cover them, with the camera's noise.
LARGE = [("jorvel", "gaussian", "Kernel radius=4", "32", ("coffee", 0, 0, 2048, 1536)),
         ("jorvel", "kernel_5x5", OPS[11][2], "8", ("astronaut", 0, 0, 1920, 1080))]
# Filters whose output is always 8 bits.
MONOCHROME = ("edge", "dilation", "erosion", "opening", "closing", "skeletonization")
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import variations  # noqa: E402

COLUMNS = ["name", "variation", "module", "op", "inputs", "depth", "out_depth", "photo", "x", "y", "w", "h", "white",
           "service", "truth"]


def row(rows, variation, module, op, inputs, depth, cut, **extra):
    photo, x, y, w, h = cut
    r = dict(name="%s_%s_%03d" % (op, depth, len(rows)), variation=variation, module=module, op=op, inputs=inputs,
             depth=depth, photo=photo, x=x, y=y, w=w, h=h, truth="picture")
    if op in MONOCHROME:
        r["out_depth"] = "8"
    r.update(extra)
    rows.append(r)


def cases():
    rows = []
    for i, (module, op, inputs) in enumerate(OPS):
        for depth, cut in (("8", CUTS[i % 2]), ("32", CUTS[(i + 1) % 2])):
            row(rows, op, module, op, inputs, depth, cut)
    for i, (module, op, inputs) in enumerate(THREE_BYTES):
        row(rows, "24bpp", module, op, inputs, "24", CUTS[4])
    for depth in ("8", "32"):
        row(rows, "flat_field", "jorvel", "flat_field", "", depth, CUTS[4], white="moon")
    for i, (module, op, inputs, service) in enumerate(WOSTRA):
        row(rows, "wostra", module, op, inputs, ("8", "24", "32")[i % 3], CUTS[i % 2], out_depth="32", service=service)
    # Frames of one row and one column, where the windows are clipped the most.
    for module, op, inputs in THIN:
        for cut in CUTS[2:4]:
            row(rows, "thin", module, op, inputs, "8", cut)
    for module, op, inputs, depth, cut in LARGE:
        row(rows, "large", module, op, inputs, depth, cut)
    return rows


def main():
    variations.write_table(__file__, COLUMNS, cases())


if __name__ == "__main__":
    main()
