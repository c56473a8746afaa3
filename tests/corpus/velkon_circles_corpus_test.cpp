// velkon's inscribed and enclosing circles on drawn objects (plates with
// holes, polygons, scattered parts, words) under camera variations; the
// truth of each picture is computed on the same pixels by the methods'
// definitions, with OpenCV (see the cases); some with a region drawn exactly
// round the object.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "corpus_runner.h"
#include "gl_test_util.h"
#include "host_run.h"
#include "module_run.h"

namespace {

// Centre within 2 px (the cases keep only pictures whose near-best pixels lie
// that close), radius within 0.5 px.
constexpr double kCentre = 2, kRadius = 0.5;
// A right circle's centre and radius may grow by 0.1 px (or 10 %).
const std::vector<corpus::Precision> kPrecision = {{"place", 0.1, 0.1}, {"radius", 0.1, 0.1}};

TEST(Corpus, VelkonCircles) {
  REQUIRE_GL();
  corpus::Family family("velkon_circles");
  family.run(kPrecision, [&](const corpus::Case& c, std::string* answer, corpus::Errors* errors) {
    corpus::HostRun find("velkon", c.at("method"));
    find.ctx.setFrame(u"input frame", c.picture(8));
    find.ctx.setFlags(u"draw outputs into the picture", {false});
    // A region drawn round the object: "cx,cy,w,h".
    TRectangularRegion region{0, 0, 0, 0, 0};
    if (std::sscanf(c.at("region").c_str(), "%lf,%lf,%lf,%lf", &region.cx, &region.cy, &region.width, &region.height) ==
        4)
      find.ctx.setRegions(u"region for finding", {region});
    const talvix::RunResult r = find();
    const auto x = find.ctx.numbers(u"X coordinate of the found circle center");
    const auto y = find.ctx.numbers(u"Y coordinate of the found circle center");
    const auto radius = find.ctx.numbers(u"radius of the found circle");
    if (!r.ok || x.empty() || y.empty() || radius.empty() || radius[0] <= 0 || radius[0] >= 1e37)
      return corpus::Verdict::kNone;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f,%.2f,%.3f", x[0], y[0], radius[0]);
    *answer = text;
    double tx, ty, tr;
    if (std::sscanf(c.truth().c_str(), "%lf,%lf,%lf", &tx, &ty, &tr) != 3) return corpus::Verdict::kWrong;
    *errors = {{"place", std::hypot(x[0] - tx, y[0] - ty)}, {"radius", std::fabs(radius[0] - tr)}};
    const bool right = errors->at("place") <= kCentre && errors->at("radius") <= kRadius;
    return right ? corpus::Verdict::kRight : corpus::Verdict::kWrong;
  });
}

}  // namespace
