// Reading a line: the reading loop, marks, the second sweep and drawing.
// Drawn boxes with a stand-in classifier that votes from a table, and
// rendered lines end to end through the module.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kelmar_rig.h"
#include "latin_fixtures.h"

namespace {

using kelmar_test::Blank;
using kelmar_test::Box;
using kelmar_test::Instance;
using kelmar_test::RenderText;
using kelmar_test::TextLayout;

// A box letter at column x on the baseline row 20, with 0, 1 or 2 square
// marks of four pixels above it.
struct Glyph {
  int x, w = 14, h = 30, marks = 0;
};

talvix::FrameBuffer DrawGlyphs(const std::vector<Glyph>& glyphs) {
  talvix::FrameBuffer f = Blank(glyphs.back().x + glyphs.back().w + 20, 80);
  for (const Glyph& g : glyphs) {
    Box(f, g.x, 20, g.x + g.w - 1, 20 + g.h - 1);
    const int y = 20 + g.h + 3, mid = g.x + g.w / 2;
    if (g.marks == 1) Box(f, mid - 2, y, mid + 1, y + 3);
    if (g.marks == 2) {
      Box(f, g.x + 2, y, g.x + 5, y + 3);
      Box(f, g.x + g.w - 6, y, g.x + g.w - 3, y + 3);
    }
  }
  return f;
}

// The reader run on the host's inputs with a classifier that leaves the
// classes of one table entry per letter read at the minimum and puts 10
// votes on every other class.
struct StandIn {
  talvix::RunContext ctx{kelmar_test::Kelmar(), 2};
  kelmar::CMatchLatinOCR reader;
  std::vector<std::set<int>> table;
  size_t calls = 0;

  StandIn(const talvix::FrameBuffer& f, std::vector<std::set<int>> t, int selection = 0) : table(std::move(t)) {
    ctx.setFrame(u"Input frame", f);
    ctx.setNumbers(u"Threshold", {0.5});
    ctx.setNumbers(u"Selection of characters", {static_cast<double>(selection)});
    ctx.setFlags(u"Show results", {false});
    reader.SetClassifier([this](kelmar::CMatchLatinOCR& o, int letter) {
      const std::set<int> low = calls < table.size() ? table[calls] : std::set<int>{};
      ++calls;
      int32_t* row = o.voteRow(letter);
      for (int c = 0; c < 127; ++c)
        if (!low.count(c)) row[c] += 10;
    });
  }
  std::u16string Read() {
    ctx.beginRun();
    const auto in = ctx.inputList(), out = ctx.outputList();
    char16_t err[256] = {};
    const frame::RunArgs args{ctx.hostContext(), in.list, in.names, out.list, out.names, 255, err};
    EXPECT_TRUE(reader.Run(args)) << talvix::ToUtf8(err);
    const auto s = ctx.strings(u"Output string");
    EXPECT_EQ(s.size(), 1u);
    EXPECT_EQ(std::u16string(reader.text()), s.empty() ? u"" : s[0]);
    return std::u16string(reader.text());
  }
};

constexpr int A = 10, B = 11, C = 12, D = 13, I = 18, O = 24, S = 28, X = 33;
constexpr int a = 42, c = 45, i = 51, j = 52, l = 54, t = 62, ae = 39;

TEST(LatinReading, LoopAndSecondSweep) {
  // A wide letter with a narrow one under its arm and a mark above both:
  // the mark is found for both, and the letter after them is still read.
  const auto shared = [](talvix::FrameBuffer& f) {
    Box(f, 15, 20, 20, 49);
    Box(f, 10, 44, 39, 49);
    Box(f, 32, 20, 37, 40);
    Box(f, 33, 53, 36, 56);
    Box(f, 45, 20, 58, 49);
  };
  const struct {
    const char* what;
    std::vector<Glyph> glyphs;
    std::vector<std::set<int>> table;  // per letter read, left to right
    int selection;
    std::u16string text;
    void (*draw)(talvix::FrameBuffer&) = nullptr;
  } cases[] = {
      {"one space per wide gap", {{10}, {28}, {46}, {150}}, {{A}, {B}, {C}, {D}}, 0, u"ABC D"},
      {"ä by two marks", {{10}, {28, 14, 30, 2}}, {{X}, {a, ae}}, 0, u"Xä"},
      {"ä from its base letter and the dot rule", {{10}, {28, 14, 30, 2}}, {{X}, {a, ae}}, 6, u"Xa"},
      {"two marks under a selection without umlauts", {{10}, {28, 14, 30, 2}}, {{66}, {a, ae}}, 10, u"xa"},
      {"i with its dot", {{10}, {28, 4, 30, 1}}, {{X}, {i, l}}, 0, u"Xi"},
      {"1 between digits", {{10}, {28}, {46}}, {{2}, {1, l, I}, {3}}, 0, u"213"},
      {"l between small letters", {{10}, {28}, {46}}, {{t}, {1, l, I}, {t}}, 0, u"tlt"},
      {"I between capitals", {{10}, {28}, {46}}, {{A}, {1, l, I}, {B}}, 0, u"AIB"},
      {"0 or O between capitals", {{10}, {28}, {46}}, {{A}, {0, O}, {B}}, 0, u"AOB"},
      {"0 or O between digits", {{10}, {28}, {46}}, {{2}, {0, O}, {3}}, 0, u"203"},
      {"only digits", {{10}, {28}}, {{A}, {7}}, 1, u"?7"},
      {"a mark shared by two letters", {{45}}, {{X}, {X}, {A}}, 0, u"XXA", shared},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    talvix::FrameBuffer f = k.draw ? Blank(80, 80) : DrawGlyphs(k.glyphs);
    if (k.draw) k.draw(f);
    StandIn s(f, k.table, k.selection);
    EXPECT_EQ(s.Read(), k.text);
  }
}

// Stage A runs two passes and one more for every letter it resolves; a
// letter left unresolved gains one vote on each umlaut class per pass.
TEST(LatinReading, StageAPasses) {
  const struct {
    const char* what;
    std::vector<std::set<int>> table;
    std::u16string text;
    int passes;
  } cases[] = {
      {"nothing resolved", {{X}, {5, S}}, u"X?", 2},
      {"a case twin resolved by its height", {{X}, {5, S}, {c, C}}, u"X?C", 3},
      // No line statistics: only unique minima and case twins are settled.
      {"no mean top", {{t}, {5, S}}, u"t?", 2},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<Glyph> glyphs;
    for (size_t n = 0; n < k.table.size(); ++n) glyphs.push_back({10 + 18 * static_cast<int>(n)});
    StandIn s(DrawGlyphs(glyphs), k.table);
    EXPECT_EQ(s.Read(), k.text);
    // Letter 1 is the unresolved one; the umlaut classes held 10.
    EXPECT_EQ(s.reader.voteRow(1)[36], 10 + k.passes);
  }
}

TEST(LatinReading, Drawing) {
  const talvix::FrameBuffer f = DrawGlyphs({{10}, {30}});
  for (auto [level, show, strings, rectangles] : {std::tuple{1, true, 2, 0}, {2, true, 2, 2}, {2, false, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "level " << level << (show ? "" : ", not shown"));
    talvix::Inspection inspection;
    inspection.setDrawingLevel(level);
    Instance inst(2, &inspection);
    inst.ctx.setFrame(u"Input frame", f);
    inst.ctx.setNumbers(u"Threshold", {0.5});
    inst.ctx.setFlags(u"Show results", {show});
    inst.ctx.setRegions(u"Region", {{35, 40, 60, 70, 0}});
    ASSERT_TRUE(inst.run().ok);
    int s = 0, r = 0;
    for (const talvix::DrawCall& d : inst.ctx.drawList()) {
      if (d.fn == "DrawString") {
        ++s;
        EXPECT_EQ(d.text.size(), 1u);
        EXPECT_EQ(d.args[0], 0);  // highest index of a one-character text
      }
      if (d.fn == "DrawRectangle") {
        ++r;
        EXPECT_EQ(d.args[2], 14);
        EXPECT_EQ(d.args[3], 30);
      }
    }
    EXPECT_EQ(s, strings);
    EXPECT_EQ(r, rectangles);
    if (level == 1 && show) {
      // First letter: region column 5, bottom row 44; the text 5 rows up.
      const talvix::DrawCall& first = inst.ctx.drawList().front();
      EXPECT_DOUBLE_EQ(first.args[1], 10);
      EXPECT_DOUBLE_EQ(first.args[2], 54);
    }
  }
}

// ---------------------------------------------------------------- end to end

struct Line {
  const char* face;
  double size;
  const char* text;
  int bpp = 8;
  bool negative = false;
  double angle = 0;
  int selection = 0;
  // Damage done to the rendered frame before the read.
  void (*damage)(talvix::FrameBuffer&) = nullptr;
};

std::u16string ReadRendered(const Line& line) {
  TextLayout t;
  t.lines = {line.text};
  t.size = line.size;
  t.family = line.face;
  t.angle = line.angle;
  t.x = 40;
  t.y = 140 + line.size / 3;
  talvix::FrameBuffer f = RenderText(1200, 280, t);
  if (line.negative)
    for (int y = 0; y < f.depth(); ++y)
      for (int x = 0; x < f.width(); ++x) f.pixel(x, y)[0] = 255 - f.pixel(x, y)[0];
  if (line.damage) line.damage(f);
  if (line.bpp == 32) f = kelmar_test::To32(f);
  Instance inst(2);
  inst.ctx.setFrame(u"Input frame", f);
  inst.ctx.setRegions(u"Region", {{600, 140, 1160, 2.2 * line.size, line.angle}});
  inst.ctx.setFlags(u"Negative", {line.negative});
  inst.ctx.setNumbers(u"Selection of characters", {static_cast<double>(line.selection)});
  inst.ctx.setFlags(u"Show results", {false});
  const talvix::RunResult r = inst.run();
  EXPECT_TRUE(r.ok) << talvix::ToUtf8(r.error);
  const auto s = inst.ctx.strings(u"Output string");
  return s.empty() ? u"" : s[0];
}

// Goldens reviewed once. Where one differs from the printed text, the
// comment says why; "?" marks a tie the votes leave open.
TEST(LatinReading, RenderedLines) {
  const struct {
    Line line;
    std::u16string golden;
  } cases[] = {
#include "golden/latin_lines.inc"
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.line.face << " " << k.line.size << " \"" << k.line.text << "\"");
    EXPECT_EQ(talvix::ToUtf8(ReadRendered(k.line)), talvix::ToUtf8(k.golden));
  }
}

TEST(LatinReading, OnlyDigitsReadsNoLetter) {
  const std::u16string s = ReadRendered({"DejaVu Sans", 48, "A7 B2 C9 D4 E5 F6 G8", 8, false, 0, 1});
  EXPECT_FALSE(s.empty());
  for (char16_t ch : s) EXPECT_TRUE((ch >= u'0' && ch <= u'9') || ch == u'?' || ch == u' ') << talvix::ToUtf8(s);
}

// Kerned capitals whose shapes overlap fill as one blob: "TY" read as one
// "W" (or "ň"). Cut at the thin join they read as two.
TEST(LatinReading, JoinedCapitalsReadApart) {
  for (const auto& [size, selection] : {std::pair{34.0, 0}, std::pair{34.0, 3}, std::pair{49.0, 0}}) {
    SCOPED_TRACE(testing::Message() << size << " px, selection " << selection);
    EXPECT_EQ(talvix::ToUtf8(ReadRendered({"DejaVu Sans", size, "TYPE 30045", 8, false, 0, selection})), "TYPE 30045");
  }
}

// Columns first..last of each glyph of a rendered line, left to right.
std::vector<std::pair<int, int>> GlyphColumns(const talvix::FrameBuffer& f) {
  std::vector<std::pair<int, int>> runs;
  bool inRun = false;
  for (int x = 0; x < f.width(); ++x) {
    bool ink = false;
    for (int y = 0; y < f.depth() && !ink; ++y) ink = f.pixel(x, y)[0] < 128;
    if (ink && !inRun) runs.push_back({x, x});
    if (ink) runs.back().second = x;
    inRun = ink;
  }
  return runs;
}

// Rows first..last that hold ink.
std::pair<int, int> InkRows(const talvix::FrameBuffer& f) {
  int first = f.depth(), last = -1;
  for (int y = 0; y < f.depth(); ++y)
    for (int x = 0; x < f.width(); ++x)
      if (f.pixel(x, y)[0] < 128) {
        first = std::min(first, y);
        last = std::max(last, y);
      }
  return {first, last};
}

// Ink the reader cannot tell is answered "?", never as a guess and never
// left out; what it can tell stays read.
TEST(LatinReading, UnreadableInkReadsAsQuestionMarks) {
  const struct {
    const char* what;
    Line line;
    std::u16string text;  // empty: nothing but "?" and spaces may be read
  } cases[] = {
      {"symbols in the size of the text", {"DejaVu Sans", 48, "\u25A0\u25B2\u25CF \u2666\u2605\u2663"}, u""},
      {"a digit washed out but for its top",
       {"DejaVu Sans", 48, "CODE 58726", 8, false, 0, 3,
        [](talvix::FrameBuffer& f) {
          const auto five = GlyphColumns(f).at(4);
          const auto [top, bottom] = InkRows(f);
          Box(f, five.first, top + (bottom - top) * 3 / 10, five.second, bottom, 255);
        }},
       u"CODE ?8726"},
      {"the first and the last glyph washed out but for their tops",
       {"DejaVu Sans", 48, "SN 66A2B", 8, false, 0, 3,
        [](talvix::FrameBuffer& f) {
          const auto glyphs = GlyphColumns(f);
          const auto [top, bottom] = InkRows(f);
          for (const auto& g : {glyphs.front(), glyphs.back()})
            Box(f, g.first, top + (bottom - top) * 45 / 100, g.second, bottom, 255);
        }},
       u"?N 66A2?"},
      // A kerned "TY" cut too far left leaves such a T.
      {"a T without the right arm of its bar",
       {"DejaVu Sans", 48, "T 6CDA", 8, false, 0, 3,
        [](talvix::FrameBuffer& f) {
          const auto t = GlyphColumns(f).at(0);
          const auto [top, bottom] = InkRows(f);
          Box(f, (t.first + t.second) / 2 + 4, top, t.second, bottom, 255);
        }},
       u"? 6CDA"},
      // Punctuation has no class: a question mark and an exclamation mark
      // read as the unread sign.
      {"question and exclamation marks", {"DejaVu Sans", 40, "WHY? YES!"}, u"WHY? YES?"},
      {"a ground of dots above and below the line",
       {"DejaVu Sans", 48, "SN E25C4", 8, false, 0, 3,
        [](talvix::FrameBuffer& f) {
          for (int y : {92, 98, 104, 168, 174, 180, 186})
            for (int x = 60; x < 1150; x += 6) Box(f, x, y, x + 1, y + 1);
        }},
       u"SN E25C4"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const std::u16string s = ReadRendered(k.line);
    if (!k.text.empty()) {
      EXPECT_EQ(talvix::ToUtf8(s), talvix::ToUtf8(k.text));
      continue;
    }
    for (char16_t ch : s) EXPECT_TRUE(ch == u'?' || ch == u' ') << talvix::ToUtf8(s);
  }
}

// A monospaced O is as narrow as the face's other capitals and reads O; a
// proportional face's digit 0 between capitals is narrower than they are
// and never reads O.
TEST(LatinReading, NarrowOReadsOnlyInANarrowFace) {
  const struct {
    Line line;
    std::u16string text;
  } cases[] = {
      {{"DejaVu Sans Mono", 30, "HELLO 42", 8, false, 0, 3}, u"HELLO 42"},
      {{"DejaVu Sans Mono", 36, "HELLO 42", 8, false, 0, 3}, u"HELLO 42"},
      {{"DejaVu Sans Mono", 40, "LOT OK", 8, false, 0, 3}, u"LOT OK"},
      {{"DejaVu Sans Mono", 34, "HOLD DOOR", 8, false, 0, 0}, u"HOLD DOOR"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.line.size << " \"" << k.line.text << "\"");
    EXPECT_EQ(talvix::ToUtf8(ReadRendered(k.line)), talvix::ToUtf8(k.text));
  }
  for (const Line& zero :
       {Line{"Nimbus Sans", 48, "REF D0C", 8, false, 0, 3}, Line{"Nimbus Sans", 56, "PART 0E1", 8, false, 0, 3},
        Line{"DejaVu Sans", 48, "REF D0C", 8, false, 0, 3}}) {
    const std::u16string s = ReadRendered(zero);
    SCOPED_TRACE(talvix::ToUtf8(s));
    EXPECT_EQ(s.find(u'O'), std::u16string::npos) << zero.face << " " << zero.text;
  }
}

// A frame of noise or grain holds no line: its blobs lie anywhere and come
// in every size, and the reader answers nothing rather than a string of
// blobs read as letters. Nor do two lines in one region, whose letters
// would read interleaved.
TEST(LatinReading, TexturedGroundsReadNothing) {
  // Grey cells of `cell` pixels, each drawn from a fixed sequence.
  const auto noise = [](int w, int h, int cell) {
    talvix::FrameBuffer f = Blank(w, h);
    uint32_t state = 12345;
    std::vector<uint8_t> greys(static_cast<size_t>(w / cell + 1) * (h / cell + 1));
    for (uint8_t& g : greys) {
      state = state * 1664525u + 1013904223u;
      g = static_cast<uint8_t>(state >> 24);
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) f.pixel(x, y)[0] = greys[static_cast<size_t>(y / cell) * (w / cell + 1) + x / cell];
    return f;
  };
  const auto twoLines = [] {
    TextLayout t;
    t.lines = {"NET 9E72", "REF 4BA1"};
    t.size = 48;
    t.lineStep = 90;
    t.x = 40;
    t.y = 80;
    return RenderText(600, 240, t);
  };
  const struct {
    const char* what;
    talvix::FrameBuffer frame;
    std::vector<double> region;  // empty: the whole frame
  } cases[] = {
      {"fine noise", noise(200, 200, 1), {}},
      {"coarse grain", noise(300, 300, 3), {}},
      {"a band of noise as tall as a line", noise(400, 200, 1), {200, 100, 200, 40, 0}},
      {"a small region of noise", noise(400, 200, 1), {200, 100, 100, 30, 0}},
      {"two lines", twoLines(), {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Instance inst(2);
    inst.ctx.setFrame(u"Input frame", k.frame);
    if (!k.region.empty())
      inst.ctx.setRegions(u"Region", {{k.region[0], k.region[1], k.region[2], k.region[3], k.region[4]}});
    inst.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult r = inst.run();
    const auto s = inst.ctx.strings(u"Output string");
    EXPECT_FALSE(r.ok) << talvix::ToUtf8(s.empty() ? u"" : s[0]);
    EXPECT_EQ(talvix::ToUtf8(r.error), "No letters segmented in the frame");
  }
}

}  // namespace
