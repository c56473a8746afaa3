// The direction of a paragraph turned within the reader's range, measured
// in an upright region inside it; right within one degree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "corpus_runner.h"
#include "host_run.h"
#include "module_run.h"

namespace {

// A read angle is right when it lies within one degree of the truth, measured the short way round
// the circle.
constexpr double kToleranceDegrees = 1.0;

TEST(Corpus, TextAngle) {
  corpus::Family family("text_angle");
  // One instance serves every case, so each case sets the frame and region again before its run.
  corpus::HostRun read("kelmar", "text_angle");
  // A right answer's angle may grow by 0.05 degree (or 10 %) from its record.
  family.run({{"angle", 0.05, 0.1}}, [&](const corpus::Case& c, std::string* answer, corpus::Errors* errors) {
    const std::vector<double> r = c.numbers("region");
    read.ctx.setFrame(u"Input frame", c.picture(8));
    read.ctx.setRegions(u"Region", {{r.at(0), r.at(1), r.at(2), r.at(3), r.at(4)}});
    const talvix::RunResult res = read();
    const auto out = read.ctx.numbers(u"Text direction angle");
    if (!res.ok || out.empty()) return corpus::Verdict::kNone;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", out[0]);
    *answer = text;
    // With no truth there is no direction to find, so any angle read is wrong.
    if (c.truth().empty()) return corpus::Verdict::kWrong;
    // The gap is folded into 0..180 degrees: a read of 359.5 against a truth of 0.5 gives fmod
    // 359, then min(359, 1) = 1, just right.
    double gap = std::fmod(std::fabs(out[0] - std::stod(c.truth())), 360.0);
    gap = std::min(gap, 360 - gap);
    (*errors)["angle"] = gap;
    return gap <= kToleranceDegrees ? corpus::Verdict::kRight : corpus::Verdict::kWrong;
  });
}

}  // namespace
