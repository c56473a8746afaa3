// The peers on the quality corpus: zxing-cpp on the barcode families and
// libdmtx on Data Matrix, judged as the corpus tests judge the modules
// (right: the true text; wrong: another text; none: nothing read).
//   corpus_peers SOURCE_DIR CORPUS_DIR
// CORPUS_DIR holds the drawn pictures (<build>/corpus). Prints one table a
// family and peer, per variation, for the README's comparison.
// Texts as UTF-8, as the truth tables hold them.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <stb_image.h>

#if defined(VISION_HAVE_DMTX)
#include <dmtx.h>
#endif

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Row = std::map<std::string, std::string>;

// Reads tab-separated cells. Empty lines and lines starting with '#' are skipped, and the first
// remaining line is the header. A short row gets empty strings for its missing columns, and cells
// past the header are dropped. A file that cannot be opened gives no rows.
std::vector<Row> ReadTable(const std::string& path) {
  std::ifstream in(path);
  std::vector<Row> rows;
  std::vector<std::string> header;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream s(line);
    while (std::getline(s, cell, '\t')) cells.push_back(cell);
    if (header.empty()) {
      header = cells;
      continue;
    }
    Row row;
    for (size_t i = 0; i < header.size(); ++i) row[header[i]] = i < cells.size() ? cells[i] : "";
    rows.push_back(row);
  }
  return rows;
}

struct Grey {
  int w = 0, h = 0;
  std::vector<uint8_t> px;  // top-down, as the file
};

// Asks stb_image for one channel, so any picture arrives as grey. When the read fails, `px` stays
// empty, and Run takes that as an unreadable picture.
Grey Load(const std::string& path) {
  Grey g;
  int n = 0;
  if (uint8_t* data = stbi_load(path.c_str(), &g.w, &g.h, &n, 1)) {
    g.px.assign(data, data + static_cast<size_t>(g.w) * g.h);
    stbi_image_free(data);
  }
  return g;
}

using Reader = std::vector<std::string> (*)(const Grey&, const std::string& family);

// Any other family, such as gpu_barcode, is read with all three one-dimensional formats.
ZXing::BarcodeFormats FormatsOf(const std::string& family) {
  if (family == "ean13") return ZXing::BarcodeFormat::EAN13;
  if (family == "code128") return ZXing::BarcodeFormat::Code128;
  if (family == "code39") return ZXing::BarcodeFormat::Code39;
  if (family == "datamatrix") return ZXing::BarcodeFormat::DataMatrix;
  return ZXing::BarcodeFormat::EAN13 | ZXing::BarcodeFormat::Code128 | ZXing::BarcodeFormat::Code39;
}

std::vector<std::string> ReadZxing(const Grey& g, const std::string& family) {
  ZXing::DecodeHints hints;
  hints.setFormats(FormatsOf(family));
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  const ZXing::ImageView view(g.px.data(), g.w, g.h, ZXing::ImageFormat::Lum);
  std::vector<std::string> out;
  // One result: this release's many-result read asserts on some
  // one-dimensional pictures.
  if (const ZXing::Result r = ZXing::ReadBarcode(view, hints); r.isValid()) {
    std::string text = r.text();
    // The GPU family's truth prints EAN-13 in its groups.
    if (family == "gpu_barcode" && r.format() == ZXing::BarcodeFormat::EAN13 && text.size() == 13)
      text = text.substr(0, 1) + " " + text.substr(1, 6) + " " + text.substr(7);
    out.push_back(text);
  }
  return out;
}

#if defined(VISION_HAVE_DMTX)
// As a one-symbol command-line read, two seconds at most a picture.
std::vector<std::string> ReadDmtx(const Grey& g, const std::string&) {
  // A mutable copy, because dmtxImageCreate takes a non-const pointer while `g` is const.
  std::vector<uint8_t> pixels = g.px;
  DmtxImage* img = dmtxImageCreate(pixels.data(), g.w, g.h, DmtxPack8bppK);
  // No flip, since the rows are already top-down.
  dmtxImageSetProp(img, DmtxPropImageFlip, DmtxFlipNone);
  DmtxDecode* dec = dmtxDecodeCreate(img, 1);
  std::vector<std::string> out;
  // One deadline, 2000 ms from now, covers every region search on this picture, not each search on
  // its own.
  DmtxTime limit = dmtxTimeAdd(dmtxTimeNow(), 2000);
  // Regions are tried in turn until one decodes. Each region is destroyed whether or not it
  // decodes, and the first message ends the search.
  while (DmtxRegion* reg = dmtxRegionFindNext(dec, &limit)) {
    DmtxMessage* msg = dmtxDecodeMatrixRegion(dec, reg, DmtxUndefined);
    dmtxRegionDestroy(&reg);
    if (msg) {
      // The message bytes are taken up to `outputIdx`, so the text is not cut at a NUL.
      out.emplace_back(reinterpret_cast<const char*>(msg->output), msg->outputIdx);
      dmtxMessageDestroy(&msg);
      break;
    }
  }
  dmtxDecodeDestroy(&dec);
  dmtxImageDestroy(&img);
  return out;
}
#endif

struct Counts {
  int right = 0, wrong = 0, none = 0;
};

// `counts` is sorted by name, so `order` keeps the variations in the order they first appear in
// the table for printing.
void Run(const std::string& source, const std::string& corpus, const std::string& family, const char* peer,
         Reader read) {
  std::vector<std::string> order;
  std::map<std::string, Counts> counts;
  for (const Row& c : ReadTable(source + "/corpus/" + family + "/cases.tsv")) {
    const std::string& v = c.at("variation");
    if (!counts.count(v)) order.push_back(v);
    Counts& n = counts[v];
    const Grey g = Load(corpus + "/" + family + "/" + c.at("name") + ".png");
    // A picture that cannot be read is counted in no column.
    if (g.px.empty()) {
      std::fprintf(stderr, "cannot read the picture of %s/%s\n", family.c_str(), c.at("name").c_str());
      continue;
    }
    const std::vector<std::string> answers = read(g, family);
    const std::string& truth = c.at("truth");
    // One answer that differs from the truth makes the case wrong, even if another answer matches.
    // For answers {truth, other} the case is wrong, for {} it is none, and for {truth} it is
    // right.
    const bool other = std::any_of(answers.begin(), answers.end(), [&](const std::string& a) { return a != truth; });
    if (other)
      ++n.wrong;
    else if (!answers.empty())
      ++n.right;
    else
      ++n.none;
  }
  Counts all;
  std::printf("%s %s\n  variation      right  wrong   none\n", family.c_str(), peer);
  for (const std::string& v : order) {
    const Counts& n = counts[v];
    std::printf("  %-12s %7d %6d %6d\n", v.c_str(), n.right, n.wrong, n.none);
    all.right += n.right, all.wrong += n.wrong, all.none += n.none;
  }
  std::printf("  %-12s %7d %6d %6d\n", "all", all.right, all.wrong, all.none);
}

}  // namespace

int main(int argc, char** argv) {
  // Exits with 2 when the two directories are not given.
  if (argc != 3) {
    std::fprintf(stderr, "usage: corpus_peers SOURCE_DIR CORPUS_DIR\n");
    return 2;
  }
  const std::string source = argv[1], corpus = argv[2];
  // The zxing-cpp table comes out for each family, followed by libdmtx's Data Matrix table when it
  // is built in.
  for (const char* family : {"ean13", "code128", "code39", "datamatrix", "gpu_barcode"})
    Run(source, corpus, family, "zxing-cpp", ReadZxing);
#if defined(VISION_HAVE_DMTX)
  Run(source, corpus, "datamatrix", "libdmtx", ReadDmtx);
#endif
  return 0;
}
