// forvik's inner and outer calipers across a band at a turn (a bar, or a
// slot through a plate), in an upright or a turned region, under camera
// variations, on photographed surfaces and on planes seen in perspective;
// the truth is the band's own geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "corpus_runner.h"
#include "host_run.h"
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

// A band's two edge lines, each through a point along a unit direction.
// A band drawn flat has parallel edges; one on a plane seen in perspective
// has its edges as the plane's map carries them into the frame.
struct EdgeLine {
  double x, y, dx, dy;
  double Off(double px, double py) const { return std::fabs((px - x) * dy - (py - y) * dx); }
  // Where the line through (px, py) along (ux, uy) meets this one, as a
  // distance along (ux, uy).
  double Meet(double px, double py, double ux, double uy) const {
    return ((x - px) * dy - (y - py) * dx) / (ux * dy - uy * dx);
  }
};

EdgeLine Through(double x0, double y0, double x1, double y1) {
  const double n = std::hypot(x1 - x0, y1 - y0);
  return {x0, y0, (x1 - x0) / n, (y1 - y0) / n};
}

struct Band {
  EdgeLine edge[2];
};

// The truth: "x,y,angle,width" for a flat band (its centre, the turn of its
// long axis from upright, its width) or "x0,y0,x1,y1;x0,y0,x1,y1" for the
// edge lines as seen. The centre given back is the flat band's.
Band TrueBand(const std::string& truth, double* cx, double* cy) {
  double v[8] = {};
  if (truth.find(';') != std::string::npos) {
    std::sscanf(truth.c_str(), "%lf,%lf,%lf,%lf;%lf,%lf,%lf,%lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                &v[7]);
    return {{Through(v[0], v[1], v[2], v[3]), Through(v[4], v[5], v[6], v[7])}};
  }
  std::sscanf(truth.c_str(), "%lf,%lf,%lf,%lf", &v[0], &v[1], &v[2], &v[3]);
  *cx = v[0], *cy = v[1];
  const double t = v[2] * M_PI / 180, half = v[3] / 2, c = std::cos(t), s = std::sin(t);
  return {{{v[0] - half * c, v[1] - half * s, -s, c}, {v[0] + half * c, v[1] + half * s, -s, c}}};
}

// The band's width along the region's scan line through the caliper line's
// middle.
double WidthAlong(const Band& band, const TLine& l, const TRectangularRegion& region) {
  const double turn = region.angle * M_PI / 180, ux = std::cos(turn), uy = std::sin(turn);
  const double mx = (l.x0 + l.x1) / 2, my = (l.y0 + l.y1) / 2;
  return std::fabs(band.edge[1].Meet(mx, my, ux, uy) - band.edge[0].Meet(mx, my, ux, uy));
}

// The caliper line ends on the band's two edges, one on each, on a scan
// line of the region, and its length is the width reported and the band's
// width along that scan line.
bool Fits(const Band& band, double length, const TLine& l, const TRectangularRegion& region) {
  const double turn = region.angle * M_PI / 180, tol = Tolerance(region.angle);
  const double ux = std::cos(turn), uy = std::sin(turn);
  const double mx = (l.x0 + l.x1) / 2, my = (l.y0 + l.y1) / 2;
  const double across = -(mx - region.cx) * uy + (my - region.cy) * ux;
  const double along = WidthAlong(band, l, region);
  const auto on = [&](int e, double x, double y) { return band.edge[e].Off(x, y) <= tol; };
  const bool ends = (on(0, l.x0, l.y0) && on(1, l.x1, l.y1)) || (on(1, l.x0, l.y0) && on(0, l.x1, l.y1));
  return std::fabs(length - along) <= tol && std::fabs(std::hypot(l.x1 - l.x0, l.y1 - l.y0) - length) <= 0.01 && ends &&
         std::fabs(across) <= region.height / 2 + 1;
}

TEST(Corpus, ForvikCalipers) {
  corpus::Family family("forvik_calipers");
  family.run({{"width", 0.1, 0.1}}, [&](const corpus::Case& c, std::string* answer, corpus::Errors* errors) {
    double cx = 0, cy = 0;
    const Band band = TrueBand(c.truth(), &cx, &cy);
    // A band in perspective: the region round its centre as seen.
    if (const auto at = c.numbers("region"); at.size() == 2) cx = at[0], cy = at[1];
    const TRectangularRegion region{cx, cy, c.number("rw"), c.number("rh"), c.number("turn")};
    corpus::HostRun caliper("forvik", c.at("method"));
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
    (*errors)["width"] = std::max(std::fabs(most[0] - WidthAlong(band, mostLine[0], region)),
                                  std::fabs(least[0] - WidthAlong(band, leastLine[0], region)));
    return Fits(band, most[0], mostLine[0], region) && Fits(band, least[0], leastLine[0], region)
               ? corpus::Verdict::kRight
               : corpus::Verdict::kWrong;
  });
}

}  // namespace
