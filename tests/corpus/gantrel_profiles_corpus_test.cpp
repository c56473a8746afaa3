// gantrel's edge profiles by threshold and by contour: an object beyond a
// winding border across a turned region, under camera variations. Every scan
// line meets the border once, so each gives one point on it.
// A region the border does not reach must give no point.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "corpus_runner.h"
#include "host_run.h"
#include "module_run.h"

namespace {

// A point within 2 px of the border, as gantrel_edges judges: the method
// gives a whole sample (the first past the threshold, or the first at the
// mid level of the step) on a line whose samples lie up to 1.4 px apart.
constexpr double kNear = 2;
constexpr int kScanLines = 20;

struct Border {
  double rx, ry, angle, amp, period, phase, slope, u0, rh;
  double U(double v) const { return amp * std::sin(2 * M_PI * v / period + phase) + slope * v + u0; }
  // Distance of a frame point from the border, sampled finely along it.
  double Distance(TPoint p) const {
    const double u = (p.x - rx) * std::cos(angle) + (p.y - ry) * std::sin(angle);
    const double v = -(p.x - rx) * std::sin(angle) + (p.y - ry) * std::cos(angle);
    double best = 1e9;
    for (double w = v - 10; w <= v + 10; w += 0.02) best = std::min(best, std::hypot(u - U(w), v - w));
    return best;
  }
};

TEST(Corpus, GantrelProfiles) {
  corpus::Family family("gantrel_profiles");
  family.run({{"place", 0.1, 0.1}}, [&](const corpus::Case& c, std::string* answer, corpus::Errors* errors) {
    const Border border{c.number("rx"),    c.number("ry"),     c.number("angle") * M_PI / 180,
                        c.number("amp"),   c.number("period"), c.number("phase"),
                        c.number("slope"), c.number("u0"),     c.number("rh")};
    const bool byThreshold = c.at("method") == "edge_profile_by_threshold";
    corpus::HostRun profile("gantrel", c.at("method"));
    profile.ctx.setFrame(u"Input frame", c.picture(8));
    profile.ctx.setRegions(u"Region", {{border.rx, border.ry, c.number("rw"), border.rh, c.number("angle")}});
    profile.ctx.setNumbers(u"Number of horizontal scan lines", {kScanLines});
    if (byThreshold) {
      profile.ctx.setNumbers(u"Threshold", {0.5});
      profile.ctx.setNumbers(u"Minimum length of object", {5});
    } else {
      profile.ctx.setNumbers(u"Edge strength", {0.25});
      profile.ctx.setNumbers(u"Maximum length of transient", {5});
    }
    // The object is light on a dark ground: the search's sense turned.
    profile.ctx.setFlags(u"Negative", {c.number("fg") > c.number("bg")});
    profile.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult r = profile();
    const auto points = profile.ctx.points(u"Position of points");
    if (!r.ok || points.empty()) return corpus::Verdict::kNone;
    std::ostringstream text;
    double worst = 0, sum = 0;
    for (const TPoint& p : points) {
      text << p.x << "," << p.y << ";";
      const double d = border.Distance(p);
      worst = std::max(worst, d);
      sum += d;
    }
    (*errors)["place"] = sum / points.size();
    *answer = std::to_string(points.size()) + " points, farthest " + std::to_string(worst) + " px: " + text.str();
    if (c.truth() == "none") return corpus::Verdict::kWrong;  // the border lies beyond the region
    return points.size() == kScanLines && worst <= kNear ? corpus::Verdict::kRight : corpus::Verdict::kWrong;
  });
}

}  // namespace
