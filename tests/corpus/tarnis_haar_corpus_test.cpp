// tarnis's Haar gradient picture on straight edges at any turn, under camera
// variations, and on flat frames it must leave alone. An edge's pixels must
// show its direction (mode 1: the angle over a full turn as grey); a flat
// frame's must show no gradient, away from the frame's sides, where pixels
// past the frame count as 0. Some within a region drawn round a small patch:
// there every pixel the host counts in the region is judged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "case_inputs.h"
#include "corpus_runner.h"
#include "gl_test_util.h"
#include "host_run.h"
#include "module_run.h"
#include "talvix.h"

namespace {

// The angle's grey is rounded to 1/255 of a turn (1.4 degrees); the truth is
// the definition's median over the same pixels.
constexpr double kAngle = 3;

// Degrees from `a` to `b`, in -180..180.
double Gap(double a, double b) { return std::remainder(b - a, 360.0); }

// Whether pixel (x, y) is judged: all without a region, else those in it.
bool Judged(const TRectangularRegion* region, int x, int y) {
  return !region || PixelInRectangularRegion(nullptr, region, TPoint{double(x), double(y)}, 0, 0);
}

corpus::Verdict JudgeEdge(const corpus::Case& c, const talvix::FrameBuffer& out, const TRectangularRegion* region,
                          std::string* answer) {
  const int w = out.width(), h = out.depth(), m = static_cast<int>(c.number("window")) / 2 + 2;
  const double t = c.number("angle") * M_PI / 180, cx = c.number("cx"), cy = c.number("cy");
  const double truth = std::stod(c.truth());
  std::vector<double> offsets;
  for (int y = m; y < h - m; ++y) {
    for (int x = m; x < w - m; ++x) {
      if (std::abs((x - cx) * std::cos(t) + (y - cy) * std::sin(t)) > 1 || !Judged(region, x, y)) continue;
      offsets.push_back(Gap(truth, out.pixel(x, y)[1] * 360.0 / 255));
    }
  }
  if (offsets.empty()) return corpus::Verdict::kNone;
  std::nth_element(offsets.begin(), offsets.begin() + offsets.size() / 2, offsets.end());
  const double median = offsets[offsets.size() / 2];
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", std::fmod(truth + median + 360, 360.0));
  *answer = text;
  return std::abs(median) <= kAngle ? corpus::Verdict::kRight : corpus::Verdict::kWrong;
}

// Modes 2 and 3 show no gradient as grey 0.5 (127 or 128), mode 1 as angle 0.
corpus::Verdict JudgeFlat(const corpus::Case& c, const talvix::FrameBuffer& out, const TRectangularRegion* region,
                          std::string* answer) {
  const int w = out.width(), h = out.depth(), m = static_cast<int>(c.number("window")) / 2 + 2;
  const bool angle = c.number("mode") == 1;
  int judged = 0, off = 0, worst = angle ? 0 : 127, wx = 0, wy = 0;
  for (int y = m; y < h - m; ++y) {
    for (int x = m; x < w - m; ++x) {
      if (!Judged(region, x, y)) continue;
      ++judged;
      const int g = out.pixel(x, y)[1];
      const bool flat = angle ? g == 0 : g == 127 || g == 128;
      if (flat) continue;
      ++off;
      if (std::abs(g - 127.5) > std::abs(worst - 127.5) || (angle && g > worst)) worst = g, wx = x, wy = y;
    }
  }
  if (judged == 0) return corpus::Verdict::kNone;
  if (off == 0) {
    *answer = "flat";
    return corpus::Verdict::kRight;
  }
  // The record keeps a stable answer; the detail goes to the log, as the
  // GL's rounding decides how many pixels show.
  *answer = "a gradient shown";
  std::printf("  %s: %d pixels not flat, grey %d at %d,%d\n", c.name().c_str(), off, worst, wx, wy);
  return corpus::Verdict::kWrong;
}

TEST(Corpus, TarnisHaar) {
  REQUIRE_GL();
  corpus::Family family("tarnis_haar");
  family.run([&](const corpus::Case& c, std::string* answer) {
    corpus::HostRun haar("tarnis", "gpu_haar");
    haar.ctx.setFrame(u"input frame", c.picture(8));
    haar.ctx.setNumbers(u"filter window size", {c.number("window")});
    haar.ctx.setNumbers(u"filter mode", {c.number("mode")});
    TRectangularRegion scanned;
    const TRectangularRegion* region = corpus::RegionCell(c.at("region"), &scanned) ? &scanned : nullptr;
    if (region) haar.ctx.setRegions(u"scanned region", {scanned});
    const talvix::RunResult r = haar();
    const talvix::FrameBuffer& out = haar.ctx.picture();
    if (!r.ok || out.empty()) return corpus::Verdict::kNone;
    return c.at("kind") == "flat" ? JudgeFlat(c, out, region, answer) : JudgeEdge(c, out, region, answer);
  });
}

}  // namespace
