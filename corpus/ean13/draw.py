"""EAN-13 and UPC-A labels (zint) as a camera takes them; `module` is the
module width in picture pixels, `symbology` EANX or UPCA, `data` the
digits zint is given (it adds the check digit)."""

import corpus_lib
import symbols


def draw(case, out_path):
    if case["data"]:
        sym = symbols.zint(case["symbology"], case["data"])
        label = symbols.on_paper(sym, 2 * symbols.LABEL_MODULE)
        case = dict(case, scale=str(float(case["module"]) / symbols.LABEL_MODULE))
    else:
        label = None
    img, _ = corpus_lib.camera(label, case)
    corpus_lib.save(img, out_path)
