// forvik's line detection by contour on a rectangle drawn exactly at a turn,
// plain or on photographs, under camera variations, and on drawn rectangles,
// triangles and bars: every side but a bar's ends, and on a plain ground no
// line off the sides (a photograph has straight edges of its own); nothing
// on noise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "corpus_runner.h"
#include "host_run.h"
#include "module_run.h"

namespace {

double DistanceToLine(TPoint p, TPoint a, TPoint b) {
  return std::abs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / std::hypot(b.x - a.x, b.y - a.y);
}

// A found line runs along a side when both its ends lie within 3 px of the
// side's line (border pixels lie up to a pixel inside the drawn edge, an end
// may run round a corner) and it covers most of the side.
bool Along(const TLine& l, TPoint a, TPoint b) {
  return DistanceToLine({l.x0, l.y0}, a, b) < 3 && DistanceToLine({l.x1, l.y1}, a, b) < 3 &&
         std::hypot(l.x1 - l.x0, l.y1 - l.y0) > 0.7 * std::hypot(b.x - a.x, b.y - a.y);
}

// A found line lies on a side when both its ends lie within 3 px of the side
// itself (not its line beyond the corners): part of a true edge.
bool OnSide(const TLine& l, TPoint a, TPoint b) {
  const auto near = [&](TPoint p) {
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const double along = ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / len;
    return DistanceToLine(p, a, b) < 3 && along > -3 && along < len + 3;
  };
  return near({l.x0, l.y0}) && near({l.x1, l.y1});
}

// The polygon's corners in order round it; none for "none".
std::vector<TPoint> Corners(const std::string& truth) {
  std::vector<TPoint> corners;
  std::stringstream in(truth);
  std::string part;
  while (std::getline(in, part, ';')) {
    TPoint p{};
    if (std::sscanf(part.c_str(), "%lf,%lf", &p.x, &p.y) == 2) corners.push_back(p);
  }
  return corners;
}

// Sides shorter than this (a bar's ends) need not be found.
constexpr double kShortSide = 20;

TEST(Corpus, ForvikLines) {
  corpus::Family family("forvik_lines");
  family.run({{"place", 0.1, 0.1}}, [&](const corpus::Case& c, std::string* answer, corpus::Errors* errors) {
    corpus::HostRun detect("forvik", "line_detection_by_contour");
    detect.ctx.setFrame(u"Input frame", c.picture(8));
    detect.ctx.setFlags(u"Show results", {false});
    // One line each way through the middle, where every plate lies: the
    // family measures tracing and cutting, not where the scan lines fall.
    detect.ctx.setNumbers(u"Number Of Horizontal Scanlines", {1});
    detect.ctx.setNumbers(u"Number Of Vertical Scanlines", {1});
    const talvix::RunResult r = detect();
    const auto lines = detect.ctx.lines(u"Result lines");
    if (!r.ok || lines.empty()) return corpus::Verdict::kNone;
    const std::vector<TPoint> corner = Corners(c.truth());
    const size_t n = corner.size();
    std::vector<bool> sideHit(n, false);
    bool stray = false;
    double off = 0;  // the ends' summed distances to their sides
    int ends = 0;
    std::ostringstream text;
    for (const TLine& l : lines) {
      text << l.x0 << "," << l.y0 << "-" << l.x1 << "," << l.y1 << ";";
      bool onSide = false;
      for (size_t k = 0; k < n; ++k) {
        const TPoint a = corner[k], b = corner[(k + 1) % n];
        onSide = onSide || OnSide(l, a, b);
        if (!Along(l, a, b)) continue;
        sideHit[k] = true;
        off += DistanceToLine({l.x0, l.y0}, a, b) + DistanceToLine({l.x1, l.y1}, a, b);
        ends += 2;
      }
      stray = stray || !onSide;
    }
    *answer = text.str();
    if (ends) (*errors)["place"] = off / ends;
    bool all = n > 0;
    for (size_t k = 0; k < n; ++k) {
      const TPoint a = corner[k], b = corner[(k + 1) % n];
      all = all && (sideHit[k] || std::hypot(b.x - a.x, b.y - a.y) < kShortSide);
    }
    return all && !(stray && c.at("ground") == "plain") ? corpus::Verdict::kRight : corpus::Verdict::kWrong;
  });
}

}  // namespace
