// Decoding candidate regions of drawn symbols on the CPU: the three scans,
// the votes and the merging, without the GPU stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "barcode_render.h"
#include "barcode_rows.h"
#include "decoder/decoder.h"

namespace {

using hoskin::CBarcodeDecoder;

// Converts a HostString to a u16string using its chars and length, so embedded NULs are kept. A
// null HostString gives an empty string.
std::u16string Text(HostString s) { return s ? std::u16string(s->chars, s->length) : std::u16string(); }

// One drawn symbol and the candidate region built for it. lengthScale multiplies half the bar
// height to give the region's half length.
struct RegionCase {
  const char* name;
  int symbology;
  std::string data;
  double angle;  // of the drawn symbol, degrees
  double module;
  double lengthScale;  // of the candidate along the bars (1: the bars' height)
  std::u16string text;
};

// Each symbol is rendered upright or turned, and a candidate region is placed at the frame centre.
// DecodeRegion must report success and leave exactly the expected text as the only code in the
// list.
TEST(DecodeRegion, DrawnSymbolsReadThroughTheirCandidateRegion) {
  const RegionCase cases[] = {
      {"ean13 upright", BARCODE_EANX, "590123412345", 0, 2.5, 0.8, u"5 901234 123457"},
      {"code128 turned 30", BARCODE_CODE128, "Hoskin-42", 30, 2.2, 0.8, u"Hoskin-42"},
      {"code39 upside down", BARCODE_CODE39, "CODE39", 180, 2.0, 0.8, u"CODE39"},
      {"ean8 region too short along the bars", BARCODE_EANX, "1234567", 90, 2.4, 0.15, u"1234 5670"},
  };
  for (const RegionCase& c : cases) {
    dunsel_test::Render r;
    // A 360 x 300 frame with bars 90 pixels high, no blur and noise 6. The fixed seed makes every
    // run draw the same pixels.
    r.width = 360, r.depth = 300, r.module = c.module, r.angle = c.angle, r.height = 90, r.blur = 0, r.noise = 6,
    r.seed = 3;
    // One entry per module, so bits.size() times the module size is the symbol's width in pixels.
    // That width sets halfWidth below.
    const std::vector<int> bits = dunsel_test::ZintRow(c.symbology, c.data);
    talvix::FrameBuffer f = dunsel_test::RenderRow(bits, r);
    // The picture is stored bottom-up: in memory rows the angle turns the
    // other way. The candidate: centre, direction along the bars, half sizes.
    // The GPU stage's directions are never exact: 1.5 degrees off.
    const double a = -(c.angle + 1.5) * M_PI / 180;
    hoskin::CRegionListElem region;
    region.cx = static_cast<float>(r.width / 2.0);
    // Moves the frame's centre row into bottom-up memory rows. A depth of 300 gives 299 - 150 =
    // 149.
    region.cy = static_cast<float>(r.depth - 1 - r.depth / 2.0);
    // The direction is (-sin a, cos a). For an upright symbol, a is -1.5 degrees, giving about
    // (0.026, 0.9997), which is close to straight along y and so along the bars.
    region.dx = static_cast<float>(-std::sin(a));
    region.dy = static_cast<float>(std::cos(a));
    // A bar height of 90 gives 45 times lengthScale. That is 36 pixels for most cases, but only
    // 6.75 for the EAN-8 case, whose region covers a small part of the bars.
    region.halfLength = static_cast<float>(r.height / 2 * c.lengthScale);
    // Half the symbol's width across the bars, with 4 pixels to spare on each side.
    region.halfWidth = static_cast<float>(bits.size() * c.module / 2 + 4);
    CBarcodeDecoder d;
    // The frame and then the region are set before DecodeRegion, which works on both. The second
    // argument of SetFrame is passed as null here.
    d.SetFrame(f.frame(), nullptr);
    d.SetScanGeometry(region);
    EXPECT_TRUE(d.DecodeRegion()) << c.name;
    std::vector<std::u16string> texts;
    // codes is a linked list of gpu::CListElem. Each element here is a CCodeListElem, hence the
    // cast to reach its text.
    for (gpu::CListElem* e = d.codes.head; e; e = e->next)
      texts.push_back(Text(static_cast<hoskin::CCodeListElem*>(e)->text));
    EXPECT_EQ(texts, std::vector<std::u16string>{c.text}) << c.name;
  }
}

// A row across a photographed EAN-13 (4 013110 012159), 2.24 pixels a module,
// Gaussian blur 1.17 pixels, JPEG: thresholds halfway between each element's
// own extrema read the 4-module bar of the third digit a module short, and
// the parities then forced a wrong sixth digit into "9 014112 012159".
const std::vector<uint8_t> kBlurredEan13Row = {
    141, 140, 142, 144, 146, 146, 146, 151, 173, 204, 228, 238, 234, 235, 236, 236, 236, 236, 235, 234, 237, 237,
    237, 237, 237, 237, 237, 237, 239, 235, 239, 239, 234, 234, 215, 179, 127, 97,  131, 157, 138, 113, 118, 164,
    210, 232, 238, 227, 204, 149, 82,  45,  45,  82,  133, 155, 131, 102, 115, 150, 141, 92,  50,  40,  66,  131,
    195, 221, 211, 162, 97,  50,  40,  67,  117, 158, 133, 84,  38,  25,  24,  20,  21,  30,  62,  106, 142, 134,
    110, 118, 165, 209, 224, 196, 133, 70,  42,  52,  102, 163, 210, 226, 195, 144, 104, 118, 158, 143, 94,  53,
    37,  70,  131, 195, 222, 212, 164, 99,  52,  43,  65,  122, 159, 145, 111, 122, 165, 213, 225, 197, 133, 67,
    33,  23,  24,  41,  80,  130, 145, 119, 105, 135, 161, 144, 113, 121, 147, 153, 109, 65,  29,  24,  29,  49,
    104, 164, 213, 228, 197, 146, 105, 119, 158, 143, 96,  54,  39,  72,  134, 198, 226, 216, 168, 100, 51,  45,
    71,  130, 163, 144, 85,  49,  44,  87,  139, 161, 126, 69,  42,  52,  100, 167, 214, 225, 181, 120, 62,  43,
    60,  119, 184, 227, 221, 186, 115, 65,  39,  63,  114, 156, 154, 121, 117, 158, 210, 234, 211, 152, 86,  44,
    25,  25,  32,  68,  129, 165, 138, 89,  43,  30,  24,  34,  70,  130, 160, 148, 117, 125, 178, 218, 233, 208,
    145, 120, 141, 165, 150, 116, 127, 176, 221, 248, 253, 253, 253, 253, 253, 253, 253, 253, 255, 255, 255, 255};

// The same steps as in the first test, but DecodeRegion's result is ignored: only the texts left
// in the list are returned, in list order. The const_cast is there because frame() is called on a
// non-const buffer.
std::vector<std::u16string> RegionTexts(const talvix::FrameBuffer& f, const hoskin::CRegionListElem& region) {
  CBarcodeDecoder d;
  d.SetFrame(const_cast<talvix::FrameBuffer&>(f).frame(), nullptr);
  d.SetScanGeometry(region);
  d.DecodeRegion();
  std::vector<std::u16string> texts;
  for (gpu::CListElem* e = d.codes.head; e; e = e->next)
    texts.push_back(Text(static_cast<hoskin::CCodeListElem*>(e)->text));
  return texts;
}

TEST(DecodeRegion, BlurredPhotographedEan13ReadsRight) {
  // A copy, so the reversal in the second pass changes only this test's vector. The second pass
  // reads the same row right to left.
  std::vector<uint8_t> row = kBlurredEan13Row;
  for (bool reversed : {false, true}) {
    if (reversed) std::reverse(row.begin(), row.end());
    talvix::FrameBuffer f = barcode_rows::ProfileFrame(row, 9);
    hoskin::CRegionListElem region;
    // Along y with a centre at y 4 and a half length of 3, the region spans y 1 to 7. Its half
    // width covers the whole row across x.
    region.cx = static_cast<float>(row.size() / 2.0), region.cy = 4, region.dx = 0, region.dy = 1;
    region.halfLength = 3, region.halfWidth = static_cast<float>(row.size() / 2.0);
    // Both reading directions must give the same digits.
    EXPECT_EQ(RegionTexts(f, region), std::vector<std::u16string>{u"4 013110 012159"}) << reversed;
  }
}

// Drawn labels, blurred about as a 1.2 pixel Gaussian, noised and turned:
// the text read is the label's, or none.
TEST(DecodeRegion, BlurredTurnedLabelsReadRightOrNothing) {
  // option2 is passed through to ZintRow. In both Code 39 cases it is 1, and each expected text is
  // the data followed by one more character.
  struct Case {
    int symbology;
    std::string data;
    int option2;
    double module, angle;
    std::u16string text;
  };
  const Case cases[] = {
      {BARCODE_EANX, "590123412345", 0, 2.0, 0, u"5 901234 123457"},
      {BARCODE_EANX, "590123412345", 0, 2.2, 12, u"5 901234 123457"},
      {BARCODE_EANX, "401311001215", 0, 2.3, -25, u"4 013110 012159"},
      {BARCODE_EANX, "6387010", 0, 2.6, 95, u"6387 0107"},
      {BARCODE_CODE39, "X/", 1, 2.0, 0, u"X/U"},
      {BARCODE_CODE39, "AB-12", 1, 2.2, 20, u"AB-12H"},
      {BARCODE_CODE128, "Hoskin-42", 0, 2.0, -15, u"Hoskin-42"},
  };
  // Counts cases read exactly. A case may read nothing, but never a wrong text or more than one,
  // and at least 3 of the 7 must read.
  int right = 0;
  for (const Case& c : cases) {
    dunsel_test::Render r;
    r.width = 300, r.depth = 220, r.module = c.module, r.angle = c.angle, r.height = 60, r.blur = 1, r.noise = 0,
    r.seed = 5;
    const std::vector<int> bits = dunsel_test::ZintRow(c.symbology, c.data, 0, c.option2);
    talvix::FrameBuffer f = dunsel_test::RenderRow(bits, r);
    const double a = -(c.angle + 1.5) * M_PI / 180;
    hoskin::CRegionListElem region;
    region.cx = static_cast<float>(r.width / 2.0);
    region.cy = static_cast<float>(r.depth - 1 - r.depth / 2.0);
    region.dx = static_cast<float>(-std::sin(a));
    region.dy = static_cast<float>(std::cos(a));
    region.halfLength = static_cast<float>(r.height / 2 * 0.8);
    region.halfWidth = static_cast<float>(bits.size() * c.module / 2 + 4);
    const std::vector<std::u16string> texts = RegionTexts(f, region);
    const std::string trace = c.data + " at " + std::to_string(c.module) + " px, " + std::to_string(c.angle) + " deg";
    EXPECT_LE(texts.size(), 1u) << trace;
    for (const std::u16string& t : texts) EXPECT_EQ(t, c.text) << trace;
    // The comparison adds 1 only when the single expected text came back.
    right += texts == std::vector<std::u16string>{c.text};
  }
  EXPECT_GE(right, 3);
}

// A pseudo-random striped frame with no symbol in it. A code already in the list before the region
// is decoded must stay there untouched after the failed decode.
TEST(DecodeRegion, ClutterGivesNoCodeAndKeepsTheRunsCodes) {
  talvix::FrameBuffer f = talvix::FrameBuffer::make(200, 120, 8);
  uint32_t h = 5;
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 200; ++x) {
      // A 32-bit linear congruential step. Its top 4 bits add a noise value of 0 to 15.
      h = h * 1664525u + 1013904223u;
      // (x / 7 + y / 5) % 3 gives bands of 0, 90 or 180, so the largest value, 180 + 15 = 195,
      // still fits in a byte.
      f.pixel(x, y)[0] = static_cast<uint8_t>(((x / 7 + y / 5) % 3) * 90 + (h >> 28));
    }
  }
  CBarcodeDecoder d;
  d.SetFrame(f.frame(), nullptr);
  // An empty code standing for one found in an earlier region. The count and head checks below
  // prove DecodeRegion neither removed it nor added to the list.
  auto* earlier = new hoskin::CCodeListElem;
  d.codes.Append(earlier);
  hoskin::CRegionListElem region;
  // Centred in the 200 x 120 frame, along y with a half length of 30. The half width of 80 spans x
  // 20 to 180.
  region.cx = 100, region.cy = 60, region.dx = 0, region.dy = 1, region.halfLength = 30, region.halfWidth = 80;
  d.SetScanGeometry(region);
  EXPECT_FALSE(d.DecodeRegion());
  ASSERT_EQ(d.codes.count, 1);
  EXPECT_EQ(d.codes.head, earlier);
}

// Adds a 10 x 10 square code whose left edge is at x. Its corners form a closed ring of five
// points, with the first point repeated, and the same ring is used for regionGeometry. The code's
// line is a horizontal segment through y 5.
void AddCode(CBarcodeDecoder& d, const char16_t* t, double x, int hits) {
  auto* c = new hoskin::CCodeListElem;
  SetString(static_cast<int>(std::char_traits<char16_t>::length(t)) - 1, t, &c->text);
  const double corners[10] = {x, 0, x + 10, 0, x + 10, 10, x, 10, x, 0};
  std::copy(corners, corners + 10, c->corners);
  std::copy(corners, corners + 10, c->regionGeometry);
  c->line[0] = x, c->line[1] = 5, c->line[2] = x + 10, c->line[3] = 5;
  c->hits = hits;
  d.codes.Append(c);
}

// Collects (text, hits) pairs in list order.
std::vector<std::pair<std::u16string, int>> TextsAndHits(CBarcodeDecoder& d) {
  std::vector<std::pair<std::u16string, int>> got;
  for (gpu::CListElem* e = d.codes.head; e; e = e->next) {
    auto* c = static_cast<hoskin::CCodeListElem*>(e);
    got.push_back({Text(c->text), c->hits});
  }
  return got;
}

// Every order of the list gives the same codes.
TEST(MergeCodes, DifferentTextsAtOnePlaceKeepTheOneWithMoreHitsOrNeither) {
  struct Code {
    const char16_t* text;
    double x;
    int hits;
  };
  struct Case {
    const char* name;
    std::vector<Code> codes;
    std::vector<std::pair<std::u16string, int>> kept;  // in text order
  };
  // Squares at x 0, 2 and 4 overlap, since each is 10 wide, while those at 20 and 100 do not touch
  // the one at 0.
  const Case cases[] = {
      {"more hits win", {{u"A", 0, 2}, {u"B", 4, 5}, {u"C", 100, 3}}, {{u"B", 5}, {u"C", 3}}},
      {"equal hits: neither", {{u"A", 0, 3}, {u"B", 4, 3}, {u"C", 100, 3}}, {{u"C", 3}}},
      {"equal hits, alone: neither", {{u"A", 0, 3}, {u"B", 4, 3}}, {}},
      // A tie hands the place to no weaker text, and a stronger one takes it.
      {"a tie above a weaker text: none", {{u"A", 0, 3}, {u"B", 4, 3}, {u"C", 2, 2}}, {}},
      {"a tie below a stronger text: the stronger", {{u"A", 0, 3}, {u"B", 4, 3}, {u"C", 2, 4}}, {{u"C", 4}}},
      {"a tie of three: none", {{u"A", 0, 3}, {u"B", 4, 3}, {u"C", 2, 3}}, {}},
      {"a tie at one place, a code elsewhere", {{u"A", 0, 3}, {u"B", 4, 3}, {u"C", 2, 2}, {u"D", 100, 2}}, {{u"D", 2}}},
      // Same texts join first, so the conflict weighs their summed hits.
      {"a text seen twice against one seen once more", {{u"A", 0, 2}, {u"B", 4, 3}, {u"A", 1, 2}}, {{u"A", 4}}},
      {"apart: both stay", {{u"A", 0, 2}, {u"B", 20, 2}}, {{u"A", 2}, {u"B", 2}}},
  };
  for (const Case& c : cases) {
    // The indices start sorted, so next_permutation visits all n! insertion orders before
    // returning false: 6 for three codes and 24 for four.
    std::vector<size_t> order(c.codes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    do {
      std::string trace = c.name;
      for (size_t i : order) trace += " " + std::to_string(i);
      CBarcodeDecoder d;
      for (size_t i : order) AddCode(d, c.codes[i].text, c.codes[i].x, c.codes[i].hits);
      d.MergeCodes();
      auto got = TextsAndHits(d);
      // Sorted because only the set of survivors is expected, not their order in the list.
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, c.kept) << trace;
      // The list's count must match the elements actually left after merging.
      EXPECT_EQ(d.codes.count, static_cast<int>(c.kept.size())) << trace;
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

// Here the expectation is in list order: the merged A, with 1 + 1 hits, keeps its place ahead of
// C.
TEST(MergeCodes, SameTextsNearbyAddTheirHitsAndSingleHitsGoWhileOthersRemain) {
  CBarcodeDecoder d;
  const auto add = [&](const char16_t* t, double x, int hits) { AddCode(d, t, x, hits); };
  add(u"A", 0, 1);
  add(u"A", 1.5, 1);  // within 2 pixels: merged
  add(u"B", 100, 1);  // alone, one hit: dropped while another code remains
  add(u"C", 200, 3);
  d.MergeCodes();
  std::vector<std::pair<std::u16string, int>> got;
  for (gpu::CListElem* e = d.codes.head; e; e = e->next) {
    auto* c = static_cast<hoskin::CCodeListElem*>(e);
    got.push_back({Text(c->text), c->hits});
  }
  EXPECT_EQ(got, (std::vector<std::pair<std::u16string, int>>{{u"A", 2}, {u"C", 3}}));
}

}  // namespace
