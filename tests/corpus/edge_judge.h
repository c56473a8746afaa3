// Edges found along a line or a ring judged against the drawing's own steps
// ("x,y,polarity;..."), matched regardless of order: the methods list edges
// by polarity.
#pragma once

#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "corpus_runner.h"
#include "talvix_types.h"

namespace corpus {

struct Edge {
  double x, y;
  int polarity;
};

// "none" is no edge at all.
inline std::vector<Edge> ParseEdges(const std::string& truth) {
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

// Right when every edge of the truth is met by one found edge of its
// polarity within `place` pixels, and no edge is left over.
inline Verdict JudgeEdges(bool ok, const std::vector<TPoint>& places, const std::vector<double>& polarities,
                          const std::vector<Edge>& truth, double place, std::string* answer) {
  if (!ok || places.empty()) return Verdict::kNone;
  std::ostringstream text;
  for (size_t k = 0; k < places.size(); ++k)
    text << (k ? ";" : "") << places[k].x << "," << places[k].y << "," << (k < polarities.size() ? polarities[k] : 0);
  *answer = text.str();
  if (places.size() != truth.size() || polarities.size() != truth.size()) return Verdict::kWrong;
  std::vector<bool> used(places.size(), false);
  for (const Edge& e : truth) {
    bool met = false;
    for (size_t k = 0; k < places.size() && !met; ++k) {
      if (!used[k] && polarities[k] == e.polarity && std::hypot(places[k].x - e.x, places[k].y - e.y) <= place)
        used[k] = met = true;
    }
    if (!met) return Verdict::kWrong;
  }
  return Verdict::kRight;
}

}  // namespace corpus
