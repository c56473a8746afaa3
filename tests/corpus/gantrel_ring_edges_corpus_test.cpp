// gantrel's edges along a ring: wedges about the ring's centre crossed by an
// arc, under camera variations, and arcs that cross no step (their steps lie
// in the part of the turn the arc leaves out), where it must find nothing.
// The truth is the drawing's own steps, matched regardless of order; where
// the wedges meet right at the arc's start the step is optional, as the arc
// sees only the part of it past its first sample.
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

TEST(Corpus, GantrelRingEdges) {
  corpus::Family family("gantrel_ring_edges");
  family.run({{"place", 0.1, 0.1}}, [&](const corpus::Case& c, std::string* answer, corpus::Errors* errors) {
    const std::vector<corpus::Edge> truth = corpus::ParseEdges(c.truth());
    const double r = c.number("r");
    corpus::HostRun detect("gantrel", "edge_detection_ring");
    detect.ctx.setFrame(u"Input frame", c.picture(8));
    detect.ctx.setRings(u"Ring", {{c.number("cx"), c.number("cy"), r, r, c.number("a1"), c.number("a2")}});
    detect.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult result = detect();
    const auto places = detect.ctx.points(u"Detected edge position");
    const auto polarities = detect.ctx.numbers(u"Detected edge polarity");
    return corpus::JudgeEdges(result.ok, places, polarities, truth, kPlace, answer, errors);
  });
}

}  // namespace
