// The pattern-trained reader on a rendered 60-character line against a
// 62-glyph table, beside OpenCV matchTemplate (TM_CCOEFF_NORMED) of every
// segmented box against every glyph; and text_angle on a 1000 x 300 region in
// ns per pixel, beside the host's cost of scanning the same lines.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "talvix/host.hpp"
#include "tests/kelmar/text_render.h"

#ifdef VISION_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

const std::string kGlyphs = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

talvix::Module* Kelmar() {
  static std::unique_ptr<talvix::Module> m = talvix::Module::load("kelmar");
  return m.get();
}

kelmar_test::TextLayout Mono(const std::string& text) {
  kelmar_test::TextLayout t;
  t.lines = {text};
  t.size = 24;
  t.x = 10;
  t.y = 34;
  t.family = "DejaVu Sans Mono";
  return t;
}

std::string Sixty() {
  std::string s;
  // Steps through the glyphs 7 at a time, modulo 62. Since 7 and 62 share no factor, the 60
  // characters are all different: 0, 7, E, L and so on.
  for (int i = 0; s.size() < 60; ++i) s += kGlyphs[(i * 7) % kGlyphs.size()];
  return s;
}

void BM_PatternOcrLine(benchmark::State& state) {
  talvix::Module* m = Kelmar();
  if (!m) return state.SkipWithError("kelmar module not found");
  // Each frame is 15 px per glyph plus 20 px of margin, at 50 px high.
  const talvix::FrameBuffer pattern = kelmar_test::RenderText(15 * 62 + 20, 50, Mono(kGlyphs));
  const talvix::FrameBuffer input = kelmar_test::RenderText(15 * 60 + 20, 50, Mono(Sixty()));
  // Uses method index 3 of the kelmar module.
  const intptr_t handle = m->create(3);
  talvix::RunContext ctx(*m, 3);
  ctx.setFrame(u"Input frame", input);
  ctx.setFrame(u"Pattern frame", pattern);
  // The region is the whole input frame, inset by 2 px on each side.
  ctx.setRegions(u"Region", {{input.width() / 2.0, input.depth() / 2.0, input.width() - 4.0, input.depth() - 4.0, 0}});
  ctx.setStrings(u"Table of characters", {talvix::ToU16(kGlyphs)});
  ctx.setFlags(u"Show results", {false});
  // The first run happens outside the timing, so any build cost is not counted in the loop.
  if (!ctx.run(handle).ok) {
    m->destroy(handle);
    return state.SkipWithError("run failed");
  }
  for (auto _ : state) benchmark::DoNotOptimize(ctx.run(handle).ok);
  state.counters["threads"] = omp_get_max_threads();
  m->destroy(handle);
}
BENCHMARK(BM_PatternOcrLine)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef VISION_HAVE_OPENCV
// Boxes of the same line and glyphs cut on the same character grid (the
// monospaced advance), each box searched with every glyph within +-3 pixels.
void BM_PatternOcrPeerMatchTemplate(benchmark::State& state) {
  const talvix::FrameBuffer pattern = kelmar_test::RenderText(15 * 62 + 20, 50, Mono(kGlyphs));
  const talvix::FrameBuffer input = kelmar_test::RenderText(15 * 60 + 20, 50, Mono(Sixty()));
  const auto toMat = [](const talvix::FrameBuffer& f) {
    cv::Mat m(f.depth(), f.width(), CV_8UC1);
    for (int y = 0; y < f.depth(); ++y) std::copy_n(f.row(y), f.width(), m.ptr(y));
    return m;
  };
  const cv::Mat p = toMat(pattern), in = toMat(input);
  // About 14.45 px per character at size 24, so box b starts at x = 10 + 14.45 b. For example, box
  // 10 starts at x = 154.
  const double advance = 24 * 0.602;
  cv::setNumThreads(omp_get_max_threads());
  for (auto _ : state) {
#pragma omp parallel for schedule(static)
    // Boxes are independent, so they are split statically across OpenMP threads.
    for (int b = 0; b < 60; ++b) {
      const cv::Rect box(static_cast<int>(10 + b * advance), 8, 14, 30);
      // The box is widened by 3 px on each side to 20 x 36. Against a 14 x 30 glyph, the result is
      // a 7 x 7 grid of offsets.
      cv::Mat search = in(cv::Rect(box.x - 3, box.y - 3, box.width + 6, box.height + 6)), result;
      for (int g = 0; g < 62; ++g) {
        cv::matchTemplate(search, p(cv::Rect(static_cast<int>(10 + g * advance), 8, 14, 30)), result,
                          cv::TM_CCOEFF_NORMED);
      }
    }
  }
}
BENCHMARK(BM_PatternOcrPeerMatchTemplate)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

talvix::FrameBuffer Paragraph() {
  kelmar_test::TextLayout t;
  t.lines = {"The quick brown fox jumps over the lazy dog and keeps running on",
             "across the wide field while five boxing wizards jump quickly",
             "and pack my box with five dozen liquor jugs before the dawn",
             "sphinx of black quartz judge my vow again and again tonight",
             "how vexingly quick daft zebras jump over the fence at noon"};
  t.size = 26;
  t.lineStep = 52;
  t.x = 20;
  t.y = 40;
  // The paragraph is rendered turned by 7 degrees, which gives text_angle a direction to recover.
  t.angle = 7;
  return kelmar_test::RenderText(1040, 340, t);
}

void BM_TextAngle(benchmark::State& state) {
  talvix::Module* m = Kelmar();
  if (!m) return state.SkipWithError("kelmar module not found");
  // Uses method index 5 of the kelmar module.
  const intptr_t handle = m->create(5);
  talvix::RunContext ctx(*m, 5);
  ctx.setFrame(u"Input frame", Paragraph());
  ctx.setRegions(u"Region", {{520, 170, 1000, 300, 0}});
  for (auto _ : state) benchmark::DoNotOptimize(ctx.run(handle).ok);
  state.counters["ns_per_pixel"] =
      benchmark::Counter(1000.0 * 300, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // at(0) throws if the method reports no angle.
  state.counters["angle"] = ctx.numbers(u"Text direction angle").at(0);
  m->destroy(handle);
}
BENCHMARK(BM_TextAngle)->Unit(benchmark::kMillisecond)->UseRealTime();

// The host's part: the same 91 x L line scans over an 8-bit frame of the
// work frame's size with a callback that never stops a line.
void BM_TextAngleHostScans(benchmark::State& state) {
  const double w = 1000, h = 300;
  // The side is √2 times the region's diagonal, plus 3. For 1000 x 300 that is √2,180,000 + 3,
  // about 1479, so every turned region fits.
  const int side = static_cast<int>(std::sqrt(2 * (w * w + h * h)) + 3);
  // The line count is the region's diagonal plus 3, which is 1047 for 1000 x 300.
  const int lines = static_cast<int>(std::sqrt(w * w + h * h) + 3);
  const talvix::FrameBuffer work = talvix::FrameBuffer::make(side, side, 8, 255);
  for (auto _ : state) {
    long visits = 0;
#pragma omp parallel for schedule(static) reduction(+ : visits)
    // The 91 trial angles are whole degrees from -45 to 45, split across threads. Each thread sums
    // its visits into the reduction.
    for (int a = -45; a <= 45; ++a) {
      const TRectangularRegion trial{side / 2.0, side / 2.0, double(lines), double(lines), double(a)};
      long mine = 0;
      for (int i = lines - 1; i >= 0; --i) {
        int x0, y0, x1, y1;
        // Lines that the region geometry rejects are skipped and not scanned.
        if (!GetScanRectangularRegionLine(work.frame(), &trial, lines, i, 0.0, &x0, &y0, &x1, &y1)) continue;
        const TLine l{double(x0), double(y0), double(x1), double(y1)};
        // The callback counts each visited pixel in the angle's own counter and always returns
        // true, so no line stops early.
        ScanLine(work.frame(), &trial, &l, 1, &mine, [](void* u, int, int, unsigned) {
          ++*static_cast<long*>(u);
          return true;
        });
      }
      visits += mine;
    }
    benchmark::DoNotOptimize(visits);
  }
  state.counters["ns_per_pixel"] =
      benchmark::Counter(w * h, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TextAngleHostScans)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
