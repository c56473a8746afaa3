// forvik's inner and outer calipers across a band at a turn (a bar, or a
// slot through a plate), in an upright or a turned region, under camera
// variations; the truth is the band's own geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "corpus_runner.h"
#include "module_run.h"

namespace {

// A caliper's width within two pixel steps of its scan line of the band's
// width along that line, and each end within two steps of an edge: each jaw
// stops at a whole pixel, the first on the object (outer: inside the bar's
// edges, inner: just outside the slot's), one step past a pixel that lies on
// the edge at worst. A step is 1 px on an upright or level line; a turned
// line's pixels step diagonally too, 1.4 px.
double Tolerance(double turnDegrees) {
  const double quarter = std::fabs(std::remainder(turnDegrees, 90.0));
  return quarter < 1e-9 ? 2 : 2 * std::sqrt(2.0);
}

struct Band {
  double cx, cy, angle, width;
  // Distance of a point from the band's nearer edge line.
  double OffEdge(double x, double y) const {
    const double across = (x - cx) * std::cos(angle) + (y - cy) * std::sin(angle);
    return std::fabs(std::fabs(across) - width / 2);
  }
};

// The caliper line ends on the band's two edges, one on each side of its
// middle, on a scan line of the region, and its length is the width reported.
bool Fits(const Band& band, double length, const TLine& l, double along, const TRectangularRegion& region) {
  const double turn = region.angle * M_PI / 180, tol = Tolerance(region.angle);
  const double across =
      -((l.x0 + l.x1) / 2 - region.cx) * std::sin(turn) + ((l.y0 + l.y1) / 2 - region.cy) * std::cos(turn);
  const double side0 = (l.x0 - band.cx) * std::cos(band.angle) + (l.y0 - band.cy) * std::sin(band.angle);
  const double side1 = (l.x1 - band.cx) * std::cos(band.angle) + (l.y1 - band.cy) * std::sin(band.angle);
  return std::fabs(length - along) <= tol && std::fabs(std::hypot(l.x1 - l.x0, l.y1 - l.y0) - length) <= 0.01 &&
         band.OffEdge(l.x0, l.y0) <= tol && band.OffEdge(l.x1, l.y1) <= tol &&
         std::fabs(across) <= region.height / 2 + 1 && side0 * side1 < 0;
}

TEST(Corpus, ForvikCalipers) {
  corpus::Family family("forvik_calipers");
  family.run([&](const corpus::Case& c, std::string* answer) {
    Band band{};
    std::sscanf(c.truth().c_str(), "%lf,%lf,%lf,%lf", &band.cx, &band.cy, &band.angle, &band.width);
    band.angle *= M_PI / 180;
    const TRectangularRegion region{band.cx, band.cy, c.number("rw"), c.number("rh"), c.number("turn")};
    module_test::MethodRun caliper("forvik", c.at("method"));
    caliper.ctx.setFrame(u"Input frame", c.picture(8));
    caliper.ctx.setRegions(u"Examination region", {region});
    caliper.ctx.setNumbers(u"Horizontal scanline number", {10});
    caliper.ctx.setNumbers(u"Threshold level", {0.5});
    caliper.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult r = caliper();
    const auto most = caliper.ctx.numbers(u"Caliper maximum length");
    const auto least = caliper.ctx.numbers(u"Caliper minimum length");
    const auto mostLine = caliper.ctx.lines(u"Result maximum caliper");
    const auto leastLine = caliper.ctx.lines(u"Result minimum caliper");
    if (!r.ok || most.empty() || least.empty() || mostLine.empty() || leastLine.empty() || most[0] <= 0)
      return corpus::Verdict::kNone;
    char text[200];
    std::snprintf(text, sizeof text, "max %.2f (%.1f,%.1f-%.1f,%.1f) min %.2f (%.1f,%.1f-%.1f,%.1f)", most[0],
                  mostLine[0].x0, mostLine[0].y0, mostLine[0].x1, mostLine[0].y1, least[0], leastLine[0].x0,
                  leastLine[0].y0, leastLine[0].x1, leastLine[0].y1);
    *answer = text;
    const double along = band.width / std::cos(band.angle - region.angle * M_PI / 180);
    return Fits(band, most[0], mostLine[0], along, region) && Fits(band, least[0], leastLine[0], along, region)
               ? corpus::Verdict::kRight
               : corpus::Verdict::kWrong;
  });
}

}  // namespace
