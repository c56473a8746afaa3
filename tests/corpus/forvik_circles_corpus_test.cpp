// forvik's circle and ring detection by contour and circle detection by
// threshold on drawn discs and washers, plain or on photographs, under camera
// variations; a square (no circle) and a plain disc (no ring) as pictures
// without the shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "corpus_runner.h"
#include "host_run.h"
#include "module_run.h"

namespace {

// Centre and radii within 1 px + 1 % of the outer radius: fits over the
// whole border. The threshold method gives its circle as a ring of two equal
// radii.
bool Fits(const TRing& found, double x, double y, double ro, double ri, bool byThreshold) {
  const double tol = 1 + 0.01 * ro;
  return std::hypot(found.cx - x, found.cy - y) <= tol && std::fabs(found.r1 - ro) <= tol &&
         (byThreshold || std::fabs(found.r2 - ri) <= tol);
}

TEST(Corpus, ForvikCircles) {
  corpus::Family family("forvik_circles");
  family.run({{"place", 0.1, 0.1}, {"radius", 0.1, 0.1}}, [&](const corpus::Case& c, std::string* answer,
                                                              corpus::Errors* errors) {
    const bool ring = c.at("method") == "ring_detection_by_contour";
    const bool byThreshold = c.at("method") == "circle_detection_by_threshold";
    corpus::HostRun detect("forvik", c.at("method"));
    detect.ctx.setFrame(u"Input frame", c.picture(8));
    if (byThreshold) {
      detect.ctx.setNumbers(u"Number of horizontal scanlines", {10});
      detect.ctx.setNumbers(u"Number of vertical scanlines", {10});
      detect.ctx.setNumbers(u"Threshold level", {0.5});
      detect.ctx.setFlags(u"Color flag", {c.number("fg") > c.number("bg")});  // on for a light disc
    } else if (ring) {
      detect.ctx.setNumbers(u"Scanline number", {40});
      detect.ctx.setFlags(u"Ring sectors [true - all sectors; false - only full rings]", {false});
    } else {
      detect.ctx.setNumbers(u"Scanline number", {40});
      detect.ctx.setFlags(u"Arcs [true - all arcs; false - only circles]", {false});
    }
    detect.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult r = detect();
    const auto found = detect.ctx.rings(byThreshold ? u"Circles" : ring ? u"Result rings" : u"Result circles");
    if (!r.ok || found.empty()) return corpus::Verdict::kNone;
    double x, y, ro, ri;
    const bool present = std::sscanf(c.truth().c_str(), "%lf,%lf,%lf,%lf", &x, &y, &ro, &ri) == 4;
    // The true shape among those found; else the first found is the answer.
    const auto hit = std::find_if(found.begin(), found.end(),
                                  [&](const TRing& f) { return present && Fits(f, x, y, ro, ri, byThreshold); });
    const TRing& shown = hit != found.end() ? *hit : found[0];
    char text[96];
    std::snprintf(text, sizeof text, "%.2f,%.2f,%.2f,%.2f of %zu", shown.cx, shown.cy, shown.r1, shown.r2,
                  found.size());
    *answer = text;
    if (hit != found.end())
      *errors = {{"place", std::hypot(hit->cx - x, hit->cy - y)},
                 {"radius", std::max(std::fabs(hit->r1 - ro), byThreshold ? 0 : std::fabs(hit->r2 - ri))}};
    return hit != found.end() ? corpus::Verdict::kRight : corpus::Verdict::kWrong;
  });
}

}  // namespace
