// gantrel's radial edge detection by threshold and by contour: spokes of a
// ring region laid round a disc's centre, from inside out across its border,
// over a full turn or a sweep, under camera variations; and round a target of
// two bands, every transition sought. Every spoke meets each border where the
// object ends once.
// A ring region with no disc in it must give no point.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "corpus_runner.h"
#include "host_run.h"
#include "module_run.h"

namespace {

// A point within 2 px of a border, as gantrel_edges judges: the method
// gives a whole sample (the first past the threshold, or the first at the
// mid level of the step) on a line whose samples lie up to 1.4 px apart.
constexpr double kNear = 2;
constexpr int kSpokes = 24;

TEST(Corpus, GantrelRadial) {
  corpus::Family family("gantrel_radial");
  family.run({{"place", 0.1, 0.1}}, [&](const corpus::Case& c, std::string* answer, corpus::Errors* errors) {
    const bool byThreshold = c.at("method") == "radial_edge_detection_by_threshold";
    corpus::HostRun radial("gantrel", c.at("method"));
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
    radial.ctx.setNumbers(u"Method", {c.number("all")});
    radial.ctx.setFlags(u"Calculate missing edges", {false});
    // The spokes run outwards: a dark object is left for the light ground.
    radial.ctx.setFlags(u"Negative", {c.number("fg") < c.number("bg")});
    radial.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult r = radial();
    const auto points = radial.ctx.points(u"Detected points");
    if (!r.ok || points.empty()) return corpus::Verdict::kNone;
    std::ostringstream text;
    for (const TPoint& p : points) text << p.x << "," << p.y << ";";
    *answer = std::to_string(points.size()) + " points: " + text.str();
    if (c.truth() == "none") return corpus::Verdict::kWrong;  // no disc: any point is wrong
    const std::vector<double> truth = c.numbers("truth");     // centre, then the radii where the object ends
    std::vector<int> met(truth.size(), 0);
    bool near = true;
    double off = 0;
    for (const TPoint& p : points) {
      const double d = std::hypot(p.x - truth[0], p.y - truth[1]);
      size_t k = 2;
      for (size_t j = 3; j < truth.size(); ++j)
        if (std::fabs(d - truth[j]) < std::fabs(d - truth[k])) k = j;
      near = near && std::fabs(d - truth[k]) <= kNear;
      off += std::fabs(d - truth[k]);
      ++met[k];
    }
    // Each spoke meets each radius once.
    for (size_t k = 2; k < truth.size(); ++k) near = near && met[k] == kSpokes;
    (*errors)["place"] = off / points.size();
    return near ? corpus::Verdict::kRight : corpus::Verdict::kWrong;
  });
}

}  // namespace
