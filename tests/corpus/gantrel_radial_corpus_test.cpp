// gantrel's radial edge detection by threshold and by contour: spokes of a
// ring region laid round a disc's centre, from inside out across its border,
// over a full turn or a sweep, under camera variations. Every spoke meets the
// border once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "corpus_runner.h"
#include "module_run.h"

namespace {

// A point within 2 px of the disc's border, as gantrel_edges judges: the method
// gives a whole sample (the first past the threshold, or the first at the
// mid level of the step) on a line whose samples lie up to 1.4 px apart.
constexpr double kNear = 2;
constexpr int kSpokes = 24;

TEST(Corpus, GantrelRadial) {
  corpus::Family family("gantrel_radial");
  family.run([&](const corpus::Case& c, std::string* answer) {
    const bool byThreshold = c.at("method") == "radial_edge_detection_by_threshold";
    module_test::MethodRun radial("gantrel", c.at("method"));
    radial.ctx.setFrame(u"Input frame", c.picture(8));
    radial.ctx.setRingRegions(
        u"Ring", {{c.number("rcx"), c.number("rcy"), c.number("r1"), c.number("r2"), c.number("a1"), c.number("a2")}});
    radial.ctx.setNumbers(u"Number of scan lines", {kSpokes});
    if (byThreshold) {
      radial.ctx.setNumbers(u"Threshold", {0.5});
      radial.ctx.setNumbers(u"Minimum length of object", {5});
    } else {
      radial.ctx.setNumbers(u"Edge strength", {0.25});
      radial.ctx.setNumbers(u"Maximum length of transient", {5});
    }
    radial.ctx.setNumbers(u"Method", {0});
    radial.ctx.setFlags(u"Calculate missing edges", {false});
    // The spokes run outwards: a dark disc is left for the light ground.
    radial.ctx.setFlags(u"Negative", {c.number("fg") < c.number("bg")});
    radial.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult r = radial();
    const auto points = radial.ctx.points(u"Detected points");
    if (!r.ok || points.empty()) return corpus::Verdict::kNone;
    double cx, cy, radius;
    std::sscanf(c.truth().c_str(), "%lf,%lf,%lf", &cx, &cy, &radius);
    std::ostringstream text;
    double worst = 0;
    for (const TPoint& p : points) {
      text << p.x << "," << p.y << ";";
      worst = std::max(worst, std::fabs(std::hypot(p.x - cx, p.y - cy) - radius));
    }
    *answer = std::to_string(points.size()) + " points, farthest " + std::to_string(worst) + " px: " + text.str();
    return points.size() == kSpokes && worst <= kNear ? corpus::Verdict::kRight : corpus::Verdict::kWrong;
  });
}

}  // namespace
