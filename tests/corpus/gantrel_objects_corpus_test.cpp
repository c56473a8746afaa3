// gantrel's object detection by threshold on dark parts and specks on a
// light ground under camera variations; the truth of each picture is
// computed on its own pixels by the method's definition (see the cases).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "corpus_runner.h"
#include "module_run.h"

namespace {

// Centroids within 0.5 px: the truth weighs the same pixels the same way.
constexpr double kCentroid = 0.5;

struct Found {
  int count = 0;
  std::vector<TPoint> centroids;
};

Found ParseTruth(const std::string& truth) {
  Found t;
  std::stringstream in(truth);
  std::string part;
  std::getline(in, part, ';');
  t.count = std::stoi(part);
  while (std::getline(in, part, ';')) {
    TPoint p{};
    std::sscanf(part.c_str(), "%lf,%lf", &p.x, &p.y);
    t.centroids.push_back(p);
  }
  return t;
}

TEST(Corpus, GantrelObjects) {
  corpus::Family family("gantrel_objects");
  family.run([&](const corpus::Case& c, std::string* answer) {
    module_test::MethodRun detect("gantrel", "object_detection_by_threshold");
    detect.ctx.setFrame(u"Input frame", c.picture(8));
    detect.ctx.setNumbers(u"Threshold", {0.5});
    detect.ctx.setNumbers(u"Minimum number of pixels", {100});
    detect.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult r = detect();
    const auto count = detect.ctx.numbers(u"Number of objects detected");
    const auto found = detect.ctx.points(u"Centroid");
    if (!r.ok || count.empty() || count[0] == 0) return corpus::Verdict::kNone;
    std::ostringstream text;
    text << count[0];
    for (const TPoint& p : found) text << ";" << p.x << "," << p.y;
    *answer = text.str();
    const Found truth = ParseTruth(c.truth());
    if (count[0] != truth.count || found.size() != truth.centroids.size()) return corpus::Verdict::kWrong;
    std::vector<bool> used(found.size(), false);
    for (const TPoint& t : truth.centroids) {
      bool met = false;
      for (size_t k = 0; k < found.size() && !met; ++k) {
        if (!used[k] && std::hypot(found[k].x - t.x, found[k].y - t.y) <= kCentroid) used[k] = met = true;
      }
      if (!met) return corpus::Verdict::kWrong;
    }
    return corpus::Verdict::kRight;
  });
}

}  // namespace
