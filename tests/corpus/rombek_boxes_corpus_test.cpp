// rombek's bounding boxes of the dark pixels in a region: a turned bar, under
// camera variations; a second bar outside the region, left out; and regions
// without a dark pixel, where the method must give no box. The truth is the
// drawing's bar (corpus/rombek_boxes/make_cases.py says how it is measured).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "corpus_runner.h"
#include "host_run.h"
#include "module_run.h"

namespace {

// The box spans pixel centres: within 1.5 px of the drawn centre, 2 px of
// the drawn sides, and 2 degrees of the bar's turn (modulo a half turn).
constexpr double kCentre = 1.5, kSide = 2, kAngle = 2;
// A right box's centre and sides may grow by 0.1 px and its turn by 0.1
// degree (or 10 %): they are sums over the same pixels every run.
const std::vector<corpus::Precision> kPrecision = {{"place", 0.1, 0.1}, {"side", 0.1, 0.1}, {"angle", 0.1, 0.1}};

TEST(Corpus, RombekBoxes) {
  corpus::Family family("rombek_boxes");
  family.run(kPrecision, [&](const corpus::Case& c, std::string* answer, corpus::Errors* errors) {
    const std::vector<double> r = c.numbers("region");
    corpus::HostRun measure("rombek", c.at("method"));
    measure.ctx.setFrame(u"Input frame", c.picture(8));
    measure.ctx.setRegions(u"Region", {{r.at(0), r.at(1), r.at(2), r.at(3), r.at(4)}});
    measure.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult result = measure();
    const auto boxes = measure.ctx.rectangles(u"Bounding box");
    if (!result.ok || boxes.empty()) return corpus::Verdict::kNone;
    const TRectangle& b = boxes[0];
    std::ostringstream text;
    text << b.cx << "," << b.cy << "," << b.width << "," << b.height << "," << b.angle;
    *answer = text.str();
    if (c.truth() == "none") return corpus::Verdict::kWrong;
    const std::vector<double> t = c.numbers("truth");
    const double turn = std::fabs(std::remainder(b.angle - t.at(4), 180.0));
    *errors = {{"place", std::hypot(b.cx - t.at(0), b.cy - t.at(1))},
               {"side", std::max(std::fabs(b.width - t.at(2)), std::fabs(b.height - t.at(3)))},
               {"angle", turn}};
    const bool right = errors->at("place") <= kCentre && errors->at("side") <= kSide && turn <= kAngle;
    return right ? corpus::Verdict::kRight : corpus::Verdict::kWrong;
  });
}

}  // namespace
