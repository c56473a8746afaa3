// Line detection by contour on a full-HD frame of turned polygons, through
// the module's exported interface, beside OpenCV's line segment detector on
// the same frame in the same run, both on one thread. For every drawn side
// the nearest found segment is taken; matched sides and the mean end-point
// error are reported beside the times.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "forvik_module.h"
#include "talvix/host.hpp"

#ifdef VISION_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Forty polygons on a full-HD frame; the scanline counts below are derived from these sizes.
constexpr int kWidth = 1920, kDepth = 1080, kPolygons = 40;

struct Side {
  double x0, y0, x1, y1;
};

// Vertices in xs and ys, all on the circle of radius r about (cx, cy); that circle is what
// placement keeps apart.
struct Polygon {
  std::vector<double> xs, ys;
  double cx, cy, r;
};

// Turned triangles, squares and pentagons placed without overlap.
const std::vector<Polygon>& Polygons() {
  // Built once on first use; the fixed seed gives the same polygons in every run.
  static const std::vector<Polygon> out = [] {
    std::vector<Polygon> ps;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0, 1);
    while (static_cast<int>(ps.size()) < kPolygons) {
      Polygon p;
      // Radius in [40, 90); the centre keeps the whole circle 6 px inside the frame, e.g. r = 40
      // gives cx in [46, 1874).
      p.r = 40 + 50 * unit(rng);
      p.cx = p.r + 6 + unit(rng) * (kWidth - 2 * p.r - 12);
      p.cy = p.r + 6 + unit(rng) * (kDepth - 2 * p.r - 12);
      // A rejected candidate still uses up random draws; accepted circles are at least 8 px apart.
      if (std::any_of(ps.begin(), ps.end(),
                      [&](const Polygon& q) { return std::hypot(q.cx - p.cx, q.cy - p.cy) < q.r + p.r + 8; }))
        continue;
      // Sides cycle 3, 4, 5 by the count already accepted: 14 triangles, 13 squares and 13
      // pentagons, 159 sides in all.
      const int n = 3 + static_cast<int>(ps.size() % 3);
      const double turn = unit(rng) * 2 * std::numbers::pi;
      for (int k = 0; k < n; ++k) {
        p.xs.push_back(p.cx + p.r * std::cos(turn + 2 * std::numbers::pi * k / n));
        p.ys.push_back(p.cy + p.r * std::sin(turn + 2 * std::numbers::pi * k / n));
      }
      ps.push_back(p);
    }
    return ps;
  }();
  return out;
}

std::vector<Side> Sides() {
  std::vector<Side> out;
  for (const Polygon& p : Polygons())
    for (size_t k = 0; k < p.xs.size(); ++k) {
      // Wraps the last vertex to the first so each polygon closes; the list is rebuilt on every
      // call.
      const size_t m = (k + 1) % p.xs.size();
      out.push_back({p.xs[k], p.ys[k], p.xs[m], p.ys[m]});
    }
  return out;
}

// Even-odd rule: each edge crossing the horizontal through y to the right of x flips the result;
// the division only runs when the edge's ends straddle y, so its denominator is never zero.
bool Inside(const Polygon& p, double x, double y) {
  bool in = false;
  for (size_t i = 0, j = p.xs.size() - 1; i < p.xs.size(); j = i++) {
    if ((p.ys[i] > y) != (p.ys[j] > y) && x < (p.xs[j] - p.xs[i]) * (y - p.ys[i]) / (p.ys[j] - p.ys[i]) + p.xs[i])
      in = !in;
  }
  return in;
}

// Light polygons on a dark ground, 4x4 supersampled.
const talvix::FrameBuffer& PolygonFrame() {
  static const talvix::FrameBuffer frame = [] {
    // Ground level 40; pixels outside every polygon's box keep it.
    talvix::FrameBuffer f = talvix::FrameBuffer::make(kWidth, kDepth, 8, 40);
    for (const Polygon& p : Polygons()) {
      for (int y = static_cast<int>(p.cy - p.r) - 1; y <= static_cast<int>(p.cy + p.r) + 1; ++y)
        for (int x = static_cast<int>(p.cx - p.r) - 1; x <= static_cast<int>(p.cx + p.r) + 1; ++x) {
          int hits = 0;
          // Samples sit at ±0.125 and ±0.375 around the pixel centre, so level runs from 40 (no
          // hits) through 125 (8 hits) to 210 (16 hits).
          for (int sy = 0; sy < 4; ++sy)
            for (int sx = 0; sx < 4; ++sx) hits += Inside(p, x + (sx + 0.5) / 4 - 0.5, y + (sy + 0.5) / 4 - 0.5);
          f.pixel(x, y)[0] = static_cast<uint8_t>((210 * hits + 40 * (16 - hits)) / 16);
        }
    }
    return f;
  }();
  return frame;
}

// Each drawn side against the found segment whose ends lie nearest its ends
// (either way round); matched when both ends are within 6 px.
void Score(benchmark::State& state, const std::vector<Side>& found) {
  int matched = 0;
  double error = 0;
  for (const Side& t : Sides()) {
    // A side with no found segment keeps 1e9 and stays unmatched.
    double best = 1e9;
    for (const Side& s : found) {
      // A pairing counts its worse end; the turned pairing accepts segments reported in the
      // opposite direction.
      const double same = std::max(std::hypot(s.x0 - t.x0, s.y0 - t.y0), std::hypot(s.x1 - t.x1, s.y1 - t.y1));
      const double turned = std::max(std::hypot(s.x0 - t.x1, s.y0 - t.y1), std::hypot(s.x1 - t.x0, s.y1 - t.y0));
      best = std::min({best, same, turned});
    }
    // Only matched sides add to the error, so end_err_px is a mean over matched sides.
    if (best < 6) ++matched, error += best;
  }
  state.counters["sides"] = static_cast<double>(Sides().size());
  state.counters["found"] = static_cast<double>(found.size());
  state.counters["matched"] = matched;
  state.counters["end_err_px"] = matched ? error / matched : 0;
}

void BM_ForvikLinesByContour(benchmark::State& state) {
  talvix::Module* m = ForvikModule(state);
  if (!m) return;
  omp_set_num_threads(1);
  const int index = m->findMethod(std::string("line_detection_by_contour"));
  const intptr_t handle = m->create(index);
  talvix::RunContext ctx(*m, index);
  ctx.setFrame(u"Input frame", PolygonFrame());
  ctx.setNumbers(u"Number Of Horizontal Scanlines", {kDepth / 32.0});
  ctx.setNumbers(u"Number Of Vertical Scanlines", {kWidth / 32.0});
  ctx.setFlags(u"Show results", {false});
  for (auto _ : state) {
    // A failed run ends the timing loop; scoring still reads whatever the context holds.
    if (const talvix::RunResult r = ctx.run(handle); !r.ok) {
      state.SkipWithError(("run failed: " + talvix::ToUtf8(r.error)).c_str());
      break;
    }
  }
  m->destroy(handle);
  std::vector<Side> found;
  // Reads the results left by the last timed run.
  for (const TLine& l : ctx.lines(u"Result lines")) found.push_back({l.x0, l.y0, l.x1, l.y1});
  Score(state, found);
  // Sets one thread per processor afterwards rather than the count in force before.
  omp_set_num_threads(omp_get_num_procs());
}
BENCHMARK(BM_ForvikLinesByContour)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef VISION_HAVE_OPENCV
void BM_OpenCVLineSegmentDetector(benchmark::State& state) {
  cv::setNumThreads(1);
  const talvix::FrameBuffer& f = PolygonFrame();
  // Wraps the frame's rows with its stride as the step, without copying.
  const cv::Mat grey(kDepth, kWidth, CV_8UC1, const_cast<uint8_t*>(f.row(0)), static_cast<size_t>(f.stride()));
  cv::Ptr<cv::LineSegmentDetector> lsd = cv::createLineSegmentDetector();
  std::vector<cv::Vec4f> lines;
  for (auto _ : state) {
    // Each detection replaces lines, so scoring sees the last one.
    lsd->detect(grey, lines);
    benchmark::DoNotOptimize(lines.data());
  }
  std::vector<Side> found;
  for (const cv::Vec4f& l : lines) found.push_back({l[0], l[1], l[2], l[3]});
  Score(state, found);
  // -1 returns OpenCV to its default thread count.
  cv::setNumThreads(-1);
}
BENCHMARK(BM_OpenCVLineSegmentDetector)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
