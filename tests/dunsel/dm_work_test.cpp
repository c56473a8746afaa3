// The Data Matrix location's work on pictures made to be slow: a fine texture
// makes thousands of finder segments, and every horizontal one was tried
// against every vertical one. The reader object runs in the test process, so
// that the pairs its last run tried can be read; ordinary symbols still read.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cpu_time.h"
#include "datamatrix/dm_location.h"
#include "datamatrix/reader2d.h"
#include "datamatrix_render.h"
#include "dunsel_symbols.h"

namespace {

using dunsel_test::DmMatrix;
using dunsel_test::DmOptions;
using dunsel_test::DmRender;
using dunsel_test::Reader;
using dunsel_test::Utf8;

struct InProcessRun {
  dunsel::CReadBarcode2D reader;
  talvix::RunContext ctx{Reader::Module(), Reader::Module().findMethod("datamatrix")};
  std::string answer;

  explicit InProcessRun(talvix::FrameBuffer f) {
    ctx.setFrame(u"Input frame", std::move(f));
    ctx.setFlags(u"Show results", {false});
  }
  bool go() {
    ctx.beginRun();
    const talvix::RunContext::ParamList in = ctx.inputList(), out = ctx.outputList();
    std::u16string error(256, u'\0');
    const bool ok = reader.Run(ctx.hostContext(), in.list, in.names, out.list, out.names, 255, error.data());
    const auto text = ctx.strings(u"Result string");
    answer = ok ? (text.empty() ? "<none>" : Utf8(text[0])) : "<" + Utf8(error.c_str()) + ">";
    return ok;
  }
};

// Grey 0 and 255 in squares of `cell` pixels, or at random (cell 0); any
// grey at random for cell -1.
talvix::FrameBuffer Texture(int width, int depth, int cell) {
  talvix::FrameBuffer f = talvix::FrameBuffer::make(width, depth, 8);
  std::mt19937 rng(7);
  for (int y = 0; y < depth; ++y)
    for (int x = 0; x < width; ++x) {
      if (cell < 0) {
        f.pixel(x, y)[0] = static_cast<uint8_t>(rng() & 255);
        continue;
      }
      const bool light = cell > 0 ? (x / cell + y / cell) % 2 != 0 : (rng() & 1) != 0;
      f.pixel(x, y)[0] = light ? 255 : 0;
    }
  return f;
}

struct TextureKind {
  const char* what;
  int cell;
};
// The boards aslant make staircases, noise edges in every direction.
constexpr TextureKind kTextures[] = {
    {"1-px checkerboard", 1}, {"3-px checkerboard", 3}, {"grey noise", -1}, {"noise of 0 and 255", 0}};

TEST(DataMatrixWork, TexturesAnswerNotFoundWithinTheRegionsBound) {
  struct Case {
    const char* what;
    int width, depth, cell;
  };
  // Before the bound the 1-px board of 320 x 240 tried about 30 million pairs
  // and scanned the extent of 200,000.
  const Case cases[] = {
      {"1-px checkerboard", 320, 240, 1},
      {"1-px checkerboard, smaller", 192, 144, 1},
      {"2-px checkerboard", 320, 240, 2},
      {"noise of 0 and 255", 320, 240, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InProcessRun run(Texture(c.width, c.depth, c.cell));
    EXPECT_FALSE(run.go());
    EXPECT_EQ(run.answer, "<Data matrix not found>");
    // Three passes, each pairing at most one segment of a family per 128
    // pixels and scanning at most one pair's extent per 64.
    const int64_t area = static_cast<int64_t>(c.width) * c.depth, segments = area / 128;
    EXPECT_LE(run.reader.locationWork().pairs, 3 * segments * segments);
    EXPECT_LE(run.reader.locationWork().extents, 3 * area / 64);
  }
}

// Seconds of one run on a 1000 x 1000 texture: now about 0.02 at most (the
// 1-px board, the buffers made afresh), 0.14 in the AddressSanitizer's debug
// build and 0.4 under ThreadSanitizer; the bounds leave ten times that for a
// slower or loaded machine.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define DM_WORK_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(DM_WORK_SANITIZED) || !defined(NDEBUG)
constexpr double kMostCpuPerTexture = 4.0;
#else
constexpr double kMostCpuPerTexture = 0.2;
#endif

// A finder leg's edge runs on between the scan lines; a texture's chance
// alignments do not, so its segments never reach the pairing, which once
// tried about 16 million pairs per pass on these frames and scanned the
// extent of 4096.
TEST(DataMatrixWork, TexturesLeaveThePairingNothingToTry) {
  for (const TextureKind& t : kTextures) {
    SCOPED_TRACE(t.what);
    InProcessRun run(Texture(1000, 1000, t.cell));
    const double cpu = test_cost::CpuSecondsOf([&] { EXPECT_FALSE(run.go()); });
    EXPECT_EQ(run.answer, "<Data matrix not found>");
    EXPECT_LE(run.reader.locationWork().pairs, 10000);
    EXPECT_LE(run.reader.locationWork().extents, 10);
    EXPECT_LT(cpu, kMostCpuPerTexture);
  }
}

// The symbol's quiet zone is all that parts it from the texture.
TEST(DataMatrixWork, ASymbolOnATexturedGroundReads) {
  const DmMatrix m = dunsel_test::ZintDataMatrix("On a texture", DmOptions{.size = 10});
  for (const TextureKind& t : kTextures)
    for (double angle : {0.0, 90.0}) {
      SCOPED_TRACE(std::string(t.what) + (angle > 0 ? ", a quarter turn" : ""));
      DmRender r;
      r.width = r.depth = 400;
      r.module = 5;
      r.angle = angle;
      talvix::FrameBuffer f = dunsel_test::RenderDataMatrix(m, r);
      const talvix::FrameBuffer ground = Texture(r.width, r.depth, t.cell);
      // Two modules of quiet zone around the symbol.
      const double half = (m.cols / 2.0 + 2) * r.module * (std::cos(angle * M_PI / 180) + std::sin(angle * M_PI / 180));
      for (int y = 0; y < r.depth; ++y)
        for (int x = 0; x < r.width; ++x)
          if (std::abs(x - r.width / 2.0) > half || std::abs(y - r.depth / 2.0) > half)
            f.pixel(x, y)[0] = ground.pixel(x, y)[0];
      InProcessRun run(f);
      EXPECT_TRUE(run.go()) << run.answer;
      EXPECT_EQ(run.answer, "On a texture");
    }
}

TEST(DataMatrixWork, OneAnswerAndOneAmountOfWorkAtAnyThreadCount) {
  const talvix::FrameBuffer board = Texture(320, 240, 1);
  const int before = omp_get_max_threads();
  dunsel::PairWork first;
  for (int threads : {1, 2, 8}) {
    omp_set_num_threads(threads);
    InProcessRun run(board);
    EXPECT_FALSE(run.go()) << threads;
    const dunsel::PairWork work = run.reader.locationWork();
    if (threads == 1) first = work;
    EXPECT_EQ(work.pairs, first.pairs) << threads;
    EXPECT_EQ(work.extents, first.extents) << threads;
  }
  omp_set_num_threads(before);
}

// Fine modules filling the frame make the most segments an ordinary picture
// has (about one per 170 pixels); a symbol beside a texture keeps its legs,
// the longest segments of the picture.
TEST(DataMatrixWork, DenseSymbolsAndASymbolBesideATextureRead) {
  struct Case {
    int version;
    double module;
  };
  for (const Case c : {Case{24, 3}, Case{22, 2.5}, Case{16, 3}, Case{12, 2.5}}) {
    const DmMatrix m = dunsel_test::ZintDataMatrix("Dense", DmOptions{.size = c.version});
    DmRender r;
    r.module = c.module;
    r.width = static_cast<int>(m.cols * c.module) + 24;
    r.depth = static_cast<int>(m.rows * c.module) + 24;
    InProcessRun run(dunsel_test::RenderDataMatrix(m, r));
    EXPECT_TRUE(run.go()) << m.rows << "x" << m.cols << " at " << c.module << " px: " << run.answer;
    EXPECT_EQ(run.answer, "Dense");
  }

  const DmMatrix m = dunsel_test::ZintDataMatrix("Beside", DmOptions{.size = 8});
  DmRender r;
  r.width = 480;
  r.depth = 240;
  r.module = 6;
  r.cx = 120;
  r.cy = 120;
  talvix::FrameBuffer f = dunsel_test::RenderDataMatrix(m, r);
  for (int y = 0; y < r.depth; ++y)
    for (int x = 260; x < r.width; ++x) f.pixel(x, y)[0] = (x + y) % 2 != 0 ? 255 : 0;
  InProcessRun run(f);
  EXPECT_TRUE(run.go()) << run.answer;
  EXPECT_EQ(run.answer, "Beside");
}

// A pass can end on its bound before every pair has been tried. A texture
// beside a symbol must not spend the bound before the symbol's legs are
// tried, whichever side it lies on and so wherever its segments come in the
// lists: the symbol reads in the first pass.
TEST(DataMatrixWork, ASymbolReadsInTheFirstPassOnAnySideOfATexture) {
  struct Side {
    const char* what;
    int width, depth;
    int cx, cy;              // the symbol's centre as displayed
    int tx0, ty0, tx1, ty1;  // the texture as displayed, ends excluded
  };
  const Side sides[] = {
      {"texture above", 240, 600, 120, 535, 0, 0, 240, 470},
      {"texture below", 240, 600, 120, 65, 0, 130, 240, 600},
      {"texture left", 600, 240, 535, 120, 0, 0, 470, 240},
      {"texture right", 600, 240, 65, 120, 130, 0, 600, 240},
  };
  struct Kind {
    const char* what;
    int tile;  // the board's phase turns over from tile to tile; 0: one board
  };
  // One board chains into segments longer than the symbol's legs; the tiles
  // keep them short.
  const Kind kinds[] = {{"1-px checkerboard", 0}, {"1-px checkerboard in 12-px tiles", 12}};
  const DmMatrix m = dunsel_test::ZintDataMatrix("Beside", DmOptions{.size = 8});
  for (const Kind& k : kinds)
    for (const Side& c : sides) {
      SCOPED_TRACE(std::string(k.what) + ", " + c.what);
      DmRender r;
      r.width = c.width;
      r.depth = c.depth;
      r.cx = c.cx;
      r.cy = c.cy;
      talvix::FrameBuffer f = dunsel_test::RenderDataMatrix(m, r);
      // The frame is stored bottom-up.
      for (int y = c.ty0; y < c.ty1; ++y)
        for (int x = c.tx0; x < c.tx1; ++x) {
          const int phase = k.tile > 0 ? x / k.tile + y / k.tile : 0;
          f.pixel(x, c.depth - 1 - y)[0] = (x + y + phase) % 2 != 0 ? 255 : 0;
        }
      InProcessRun run(f);
      EXPECT_TRUE(run.go()) << run.answer;
      EXPECT_EQ(run.answer, "Beside");
      // No more extents scanned than one pass may.
      EXPECT_LE(run.reader.locationWork().extents, static_cast<int64_t>(c.width) * c.depth / 64);
    }
}

TEST(DataMatrixWork, ThePassKeepsTheLongestSegments) {
  dunsel::ScanFamily f;
  // Lengths 10, 30, 20, 30, 5 along x, and a deleted one.
  for (int length : {10, 30, 20, 30, 5, 40}) f.segments.push_back({0, length / 2, length, 7, 7, 7, false, true});
  f.segments.back().erase();
  auto alive = [&] {
    std::vector<bool> out;
    for (const dunsel::LegSegment& s : f.segments) out.push_back(s.alive());
    return out;
  };
  dunsel::KeepLongestSegments(f, 10);
  EXPECT_EQ(alive(), (std::vector<bool>{true, true, true, true, true, false})) << "under the bound";
  dunsel::KeepLongestSegments(f, 3);
  EXPECT_EQ(alive(), (std::vector<bool>{false, true, true, true, false, false}));
  dunsel::KeepLongestSegments(f, 1);
  EXPECT_EQ(alive(), (std::vector<bool>{false, true, false, false, false, false})) << "of equal lengths the earlier";
}

// A join keeps the parts it joined that are long enough for a leg, as they
// were, after the other segments; the joined segment stays too.
TEST(DataMatrixWork, AJoinKeepsItsPartsLongEnoughForALeg) {
  struct Case {
    int bFrom, bTo;                 // the second segment along y, in line with the first (0 to 42)
    std::vector<int> partLengthsY;  // the parts kept, their extents along y
    const char* what;
  };
  const Case cases[] = {{49, 91, {42, 42}, "both long"},
                        {49, 70, {42}, "the second too short for a leg"},
                        {63, 105, {}, "too far apart to join"}};
  for (const Case& c : cases) {
    dunsel::ScanFamily f;
    f.segments.push_back({10, 10, 10, 0, 35, 42, false, true});
    f.segments.push_back({11, 11, 11, c.bFrom, c.bTo - 7, c.bTo, false, true});
    dunsel::JoinLegSegments(f, dunsel::kHorizontal, 7);
    std::vector<int> parts;
    for (size_t k = f.segments.size() - f.parts; k < f.segments.size(); ++k) {
      const dunsel::LegSegment& g = f.segments[k];
      EXPECT_TRUE(g.alive()) << c.what;
      parts.push_back(g.y2 - g.y0);
    }
    EXPECT_EQ(parts, c.partLengthsY) << c.what;
    ASSERT_GE(f.segments.size(), f.parts + 1) << c.what;
    const dunsel::LegSegment& joined = f.segments[0];
    EXPECT_EQ(joined.y2, c.partLengthsY.empty() ? 42 : c.bTo) << c.what;
  }
}

// A grainy ground of grey discs: a picture without a symbol whose grain
// is mild enough that the frame itself is searched first.
talvix::FrameBuffer GrainyDiscs(int width, int depth, int discs, int grain) {
  std::mt19937 rng(11);
  std::vector<int> grey(static_cast<size_t>(width) * depth, 128);
  for (int d = 0; d < discs; ++d) {
    const int cx = static_cast<int>(rng() % width), cy = static_cast<int>(rng() % depth);
    const int radius = 6 + static_cast<int>(rng() % 30), value = 40 + static_cast<int>(rng() % 180);
    for (int y = std::max(0, cy - radius); y < std::min(depth, cy + radius + 1); ++y)
      for (int x = std::max(0, cx - radius); x < std::min(width, cx + radius + 1); ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
          grey[static_cast<size_t>(y) * width + x] = value;
  }
  talvix::FrameBuffer f = talvix::FrameBuffer::make(width, depth, 8);
  for (int y = 0; y < depth; ++y)
    for (int x = 0; x < width; ++x) {
      const int g = grey[static_cast<size_t>(y) * width + x] + static_cast<int>(rng() % (2 * grain + 1)) - grain;
      f.pixel(x, y)[0] = static_cast<uint8_t>(std::clamp(g, 0, 255));
    }
  return f;
}

// Mild grain (a median neighbour difference of 3 to 6) that splits no
// finder leg: the frame's search pairs thousands of the discs' segments into
// no L, and the smoothed copy, searched second at such grain, is not
// searched at all; it once doubled the run's cost.
TEST(DataMatrixWork, MildGrainWithoutASymbolIsSearchedOnce) {
  struct Case {
    int discs, grain;
  };
  for (const Case c : {Case{150, 8}, Case{150, 10}, Case{400, 10}}) {
    InProcessRun run(GrainyDiscs(640, 480, c.discs, c.grain));
    EXPECT_FALSE(run.go());
    EXPECT_EQ(run.answer, "<Data matrix not found>");
    EXPECT_GT(run.reader.locationWork().pairs, 1000) << c.discs << " discs, grain " << c.grain;
    EXPECT_EQ(run.reader.locationWork().searches, 1) << c.discs << " discs, grain " << c.grain;
  }
}

}  // namespace
