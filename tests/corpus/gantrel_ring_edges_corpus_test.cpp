// gantrel's edges along a ring: wedges about the ring's centre crossed by an
// arc, under camera variations, and arcs that cross no step (their steps lie
// in the part of the turn the arc leaves out), where it must find nothing.
// The truth is the drawing's own steps, matched regardless of order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "corpus_runner.h"
#include "module_run.h"

namespace {

// Each edge within 2 px of its step, with its polarity: the method gives the
// sample (a whole pixel) where the step crosses the mid level.
constexpr double kPlace = 2;

struct Edge {
  double x, y;
  int polarity;
};

std::vector<Edge> ParseTruth(const std::string& truth) {
  std::vector<Edge> edges;
  if (truth == "none") return edges;
  std::stringstream in(truth);
  std::string part;
  while (std::getline(in, part, ';')) {
    Edge e{};
    if (std::sscanf(part.c_str(), "%lf,%lf,%d", &e.x, &e.y, &e.polarity) != 3)
      throw std::invalid_argument("truth \"" + part + "\"");
    edges.push_back(e);
  }
  return edges;
}

TEST(Corpus, GantrelRingEdges) {
  corpus::Family family("gantrel_ring_edges");
  family.run([&](const corpus::Case& c, std::string* answer) {
    const std::vector<Edge> truth = ParseTruth(c.truth());
    const double r = c.number("r");
    module_test::MethodRun detect("gantrel", "edge_detection_ring");
    detect.ctx.setFrame(u"Input frame", c.picture(8));
    detect.ctx.setRings(u"Ring", {{c.number("cx"), c.number("cy"), r, r, c.number("a1"), c.number("a2")}});
    detect.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult result = detect();
    const auto places = detect.ctx.points(u"Detected edge position");
    const auto polarities = detect.ctx.numbers(u"Detected edge polarity");
    if (!result.ok || places.empty()) return corpus::Verdict::kNone;
    std::ostringstream text;
    for (size_t k = 0; k < places.size(); ++k)
      text << (k ? ";" : "") << places[k].x << "," << places[k].y << "," << (k < polarities.size() ? polarities[k] : 0);
    *answer = text.str();
    if (places.size() != truth.size() || polarities.size() != truth.size()) return corpus::Verdict::kWrong;
    std::vector<bool> used(places.size(), false);
    for (const Edge& e : truth) {
      bool met = false;
      for (size_t k = 0; k < places.size() && !met; ++k) {
        if (!used[k] && polarities[k] == e.polarity && std::hypot(places[k].x - e.x, places[k].y - e.y) <= kPlace)
          used[k] = met = true;
      }
      if (!met) return corpus::Verdict::kWrong;
    }
    return corpus::Verdict::kRight;
  });
}

}  // namespace
