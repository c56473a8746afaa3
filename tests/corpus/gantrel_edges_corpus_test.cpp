// gantrel's edges along a line across drawn bars at any turn, under camera
// variations; the truth is the drawing's own steps. The method lists edges
// by polarity, so they are matched regardless of order.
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
  std::stringstream in(truth);
  std::string part;
  while (std::getline(in, part, ';')) {
    Edge e{};
    std::sscanf(part.c_str(), "%lf,%lf,%d", &e.x, &e.y, &e.polarity);
    edges.push_back(e);
  }
  return edges;
}

TEST(Corpus, GantrelEdges) {
  corpus::Family family("gantrel_edges");
  family.run([&](const corpus::Case& c, std::string* answer) {
    const double t = c.number("angle") * M_PI / 180, half = c.number("length") / 2;
    const double cx = c.number("cx"), cy = c.number("cy");
    module_test::MethodRun detect("gantrel", "edge_detection");
    detect.ctx.setFrame(u"Input frame", c.picture(8));
    detect.ctx.setLines(u"Line", {{cx - half * std::cos(t), cy - half * std::sin(t), cx + half * std::cos(t),
                                   cy + half * std::sin(t)}});
    detect.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult r = detect();
    const auto places = detect.ctx.points(u"Detected edge position");
    const auto polarities = detect.ctx.numbers(u"Detected edge polarity");
    if (!r.ok || places.empty()) return corpus::Verdict::kNone;
    std::ostringstream text;
    for (size_t k = 0; k < places.size(); ++k)
      text << (k ? ";" : "") << places[k].x << "," << places[k].y << "," << (k < polarities.size() ? polarities[k] : 0);
    *answer = text.str();
    const std::vector<Edge> truth = ParseTruth(c.truth());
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
