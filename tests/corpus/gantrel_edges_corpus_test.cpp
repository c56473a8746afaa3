// gantrel's edges along a line across drawn bars at any turn, under camera
// variations; the truth is the drawing's own steps. The method lists edges
// by polarity, so they are matched regardless of order.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "corpus_runner.h"
#include "edge_judge.h"
#include "host_run.h"
#include "module_run.h"

namespace {

// Each edge within 2 px of its step, with its polarity: the method gives the
// sample (a whole pixel) where the step crosses the mid level.
constexpr double kPlace = 2;

TEST(Corpus, GantrelEdges) {
  corpus::Family family("gantrel_edges");
  family.run({{"place", 0.1, 0.1}}, [&](const corpus::Case& c, std::string* answer, corpus::Errors* errors) {
    const double t = c.number("angle") * M_PI / 180, half = c.number("length") / 2;
    const double cx = c.number("cx"), cy = c.number("cy");
    corpus::HostRun detect("gantrel", "edge_detection");
    detect.ctx.setFrame(u"Input frame", c.picture(8));
    detect.ctx.setLines(u"Line", {{cx - half * std::cos(t), cy - half * std::sin(t), cx + half * std::cos(t),
                                   cy + half * std::sin(t)}});
    detect.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult r = detect();
    const auto places = detect.ctx.points(u"Detected edge position");
    const auto polarities = detect.ctx.numbers(u"Detected edge polarity");
    return corpus::JudgeEdges(r.ok, places, polarities, corpus::ParseEdges(c.truth()), kPlace, answer, errors);
  });
}

}  // namespace
