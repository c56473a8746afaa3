// gantrel's edge defects on dark discs and rings with notches cut into their
// outer edge and bumps added to it, under camera variations, on textured
// grounds and in a large frame, and on smooth discs and rings, where it must
// find none. The truth is where the generator put each notch and bump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "corpus_runner.h"
#include "host_run.h"
#include "module_run.h"

namespace {

// A defect's line passes within this many pixels of its notch or bump: it
// runs over the border from where the turning starts to where it settles.
constexpr double kPlace = 8;

std::vector<TPoint> ParsePlaces(const std::string& truth) {
  std::vector<TPoint> places;
  if (truth == "none") return places;
  std::stringstream in(truth);
  std::string part;
  while (std::getline(in, part, ';')) {
    TPoint p{};
    if (std::sscanf(part.c_str(), "%lf,%lf", &p.x, &p.y) != 2) throw std::invalid_argument("truth \"" + part + "\"");
    places.push_back(p);
  }
  return places;
}

double Distance(const TLine& l, const TPoint& p) {
  const double dx = l.x1 - l.x0, dy = l.y1 - l.y0, d2 = dx * dx + dy * dy;
  const double t = d2 > 0 ? std::clamp(((p.x - l.x0) * dx + (p.y - l.y0) * dy) / d2, 0.0, 1.0) : 0.0;
  return std::hypot(l.x0 + t * dx - p.x, l.y0 + t * dy - p.y);
}

// Right when each notch and bump has one defect near it and every defect is
// near one; a defect on a smooth border is wrong.
corpus::Verdict Judge(bool ok, const std::vector<TLine>& found, const std::vector<TPoint>& truth, std::string* answer) {
  if (!ok || found.empty()) return corpus::Verdict::kNone;
  std::ostringstream text;
  for (size_t k = 0; k < found.size(); ++k)
    text << (k ? ";" : "") << found[k].x0 << "," << found[k].y0 << "," << found[k].x1 << "," << found[k].y1;
  *answer = text.str();
  if (found.size() != truth.size()) return corpus::Verdict::kWrong;
  for (const TPoint& p : truth) {
    const auto near =
        std::count_if(found.begin(), found.end(), [&](const TLine& l) { return Distance(l, p) <= kPlace; });
    if (near != 1) return corpus::Verdict::kWrong;
  }
  return corpus::Verdict::kRight;
}

TEST(Corpus, GantrelEdgeDefects) {
  corpus::Family family("gantrel_edge_defects");
  family.run([&](const corpus::Case& c, std::string* answer) {
    corpus::HostRun run("gantrel", "edge_defects");
    run.ctx.setFrame(u"Input frame", c.picture(8));
    run.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult r = run();
    return Judge(r.ok, run.ctx.lines(u"Defect positions"), ParsePlaces(c.truth()), answer);
  });
}

}  // namespace
