// Edges found along a line or a ring judged against the drawing's own steps
// ("x,y,polarity;..."), matched regardless of order: the methods list edges
// by polarity. A step marked optional ("x,y,polarity?") may be found or not:
// one right at a scan's start, of which the scan sees only a part.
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
  bool optional;
};

// "none" is no edge at all.
inline std::vector<Edge> ParseEdges(const std::string& truth) {
  std::vector<Edge> edges;
  if (truth == "none") return edges;
  std::stringstream in(truth);
  std::string part;
  while (std::getline(in, part, ';')) {
    Edge e{};
    char mark = 0;
    const int read = std::sscanf(part.c_str(), "%lf,%lf,%d%c", &e.x, &e.y, &e.polarity, &mark);
    if (read < 3 || (read == 4 && mark != '?')) throw std::invalid_argument("truth \"" + part + "\"");
    e.optional = read == 4;
    edges.push_back(e);
  }
  return edges;
}

// Right when every edge of the truth but the optional ones is met by one
// found edge of its polarity within `place` pixels, and every edge left over
// meets an optional one. `errors`, when given, gets the mean distance of the
// found edges to the steps they met ("place").
inline Verdict JudgeEdges(bool ok, const std::vector<TPoint>& places, const std::vector<double>& polarities,
                          const std::vector<Edge>& truth, double place, std::string* answer, Errors* errors = nullptr) {
  if (!ok || places.empty()) return Verdict::kNone;
  std::ostringstream text;
  for (size_t k = 0; k < places.size(); ++k)
    text << (k ? ";" : "") << places[k].x << "," << places[k].y << "," << (k < polarities.size() ? polarities[k] : 0);
  *answer = text.str();
  if (polarities.size() != places.size()) return Verdict::kWrong;
  std::vector<bool> used(places.size(), false);
  double sum = 0;
  const auto meet = [&](const Edge& e) -> bool {
    for (size_t k = 0; k < places.size(); ++k) {
      const double d = std::hypot(places[k].x - e.x, places[k].y - e.y);
      if (!used[k] && polarities[k] == e.polarity && d <= place) {
        sum += d;
        return used[k] = true;
      }
    }
    return false;
  };
  for (const Edge& e : truth)
    if (!e.optional && !meet(e)) return Verdict::kWrong;
  for (const Edge& e : truth)
    if (e.optional) meet(e);
  for (bool u : used)
    if (!u) return Verdict::kWrong;
  if (errors) (*errors)["place"] = sum / places.size();
  return Verdict::kRight;
}

}  // namespace corpus
