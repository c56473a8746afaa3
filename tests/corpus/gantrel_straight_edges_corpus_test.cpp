// gantrel's straight, line and best-line edge detection by threshold and by
// contour: a straight border across a turned region, scanned from the ground
// into the object, under camera variations, and with dust on the ground
// before it where every transition is taken; the truth is the border drawn.
// A region that no border crosses must give no edge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "corpus_runner.h"
#include "host_run.h"
#include "module_run.h"

namespace {

// The edge line's ends within 2 px of the border (its points are whole
// samples, up to a pixel into the object) and its angle within 1.5 degrees.
constexpr double kPlace = 2, kAngle = 1.5;

// Difference of two line directions in degrees, modulo a half turn.
double AngleApart(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 180.0);
  return std::min(d, 180 - d);
}

TEST(Corpus, GantrelStraightEdges) {
  corpus::Family family("gantrel_straight_edges");
  family.run({{"place", 0.1, 0.1}, {"angle", 0.1, 0.1}}, [&](const corpus::Case& c, std::string* answer,
                                                             corpus::Errors* errors) {
    const std::string method = c.at("method");
    const bool byThreshold = method.find("threshold") != std::string::npos;
    corpus::HostRun detect("gantrel", method);
    detect.ctx.setFrame(u"Input frame", c.picture(8));
    detect.ctx.setRegions(u"Region",
                          {{c.number("rx"), c.number("ry"), c.number("rw"), c.number("rh"), c.number("angle")}});
    detect.ctx.setNumbers(u"Number of horizontal scan lines", {16});
    if (byThreshold) {
      detect.ctx.setNumbers(u"Threshold", {0.5});
      detect.ctx.setNumbers(u"Minimum length of object", {5});
    } else {
      detect.ctx.setNumbers(u"Edge strength", {0.25});
      detect.ctx.setNumbers(u"Maximum length of transient", {5});
    }
    // Any direction: the border's turn is what is measured.
    detect.ctx.setNumbers(u"Expected angle of edge", {0});
    detect.ctx.setNumbers(u"Allowed angle deviation", {90});
    // 0: the first transition of a scan line; 1: every one (the dust).
    detect.ctx.setNumbers(u"Method", {c.number("all")});
    detect.ctx.setFlags(u"Negative", {c.number("fg") > c.number("bg")});
    detect.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult r = detect();
    const auto edge = detect.ctx.lines(u"Detected edge");
    const auto angle = detect.ctx.numbers(u"Angle of detected edge");
    if (!r.ok || edge.empty() || angle.empty()) return corpus::Verdict::kNone;
    const TLine& l = edge[0];
    const double drawn = std::atan2(l.y1 - l.y0, l.x1 - l.x0) * 180 / M_PI;
    char text[160];
    std::snprintf(text, sizeof text, "%.2f,%.2f-%.2f,%.2f angle %.2f (line %.2f)", l.x0, l.y0, l.x1, l.y1, angle[0],
                  drawn);
    *answer = text;
    double px, py, direction;
    // No border in the region: any edge found is wrong.
    if (std::sscanf(c.truth().c_str(), "%lf,%lf,%lf", &px, &py, &direction) != 3) return corpus::Verdict::kWrong;
    const double t = direction * M_PI / 180;
    auto off = [&](double x, double y) { return std::fabs(-(x - px) * std::sin(t) + (y - py) * std::cos(t)); };
    *errors = {{"place", (off(l.x0, l.y0) + off(l.x1, l.y1)) / 2},
               {"angle", std::max(AngleApart(drawn, direction), AngleApart(angle[0], direction))}};
    return off(l.x0, l.y0) <= kPlace && off(l.x1, l.y1) <= kPlace && AngleApart(drawn, direction) <= kAngle &&
                   AngleApart(angle[0], direction) <= kAngle
               ? corpus::Verdict::kRight
               : corpus::Verdict::kWrong;
  });
}

}  // namespace
