// gantrel's object detection by threshold, centroid and spot fill on dark
// parts and specks on a light ground under camera variations; the truth of
// each picture is computed on its own pixels by the methods' definitions
// (see the cases).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "corpus_runner.h"
#include "host_run.h"
#include "module_run.h"

namespace {

// An object's centroid within 0.5 px (the truth weighs the same pixels the
// same way); the frame's centroid, a sum over every counted pixel, within
// 0.01 px.
constexpr double kCentroid = 0.5, kFrameCentroid = 0.01;

corpus::Verdict FrameCentroid(const corpus::Case& c, std::string* answer, corpus::Errors* errors) {
  corpus::HostRun measure("gantrel", "centroid");
  measure.ctx.setFrame(u"Input frame", c.picture(8));
  measure.ctx.setNumbers(u"Threshold", {0.5});
  measure.ctx.setFlags(u"Show results", {false});
  const talvix::RunResult r = measure();
  const auto found = measure.ctx.points(u"Centroid");
  if (!r.ok || found.empty()) return corpus::Verdict::kNone;
  *answer = std::to_string(found[0].x) + "," + std::to_string(found[0].y);
  TPoint truth{};
  std::sscanf(c.truth().c_str(), "%lf,%lf", &truth.x, &truth.y);
  (*errors)["place"] = std::hypot(found[0].x - truth.x, found[0].y - truth.y);
  return errors->at("place") <= kFrameCentroid ? corpus::Verdict::kRight : corpus::Verdict::kWrong;
}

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

// The spot filled from a seed inside an object: exactly its pixels.
corpus::Verdict SpotSize(const corpus::Case& c, std::string* answer) {
  corpus::HostRun fill("gantrel", "fill_spot_threshold");
  TPoint seed{};
  std::sscanf(c.at("point").c_str(), "%lf,%lf", &seed.x, &seed.y);
  fill.ctx.setFrame(u"Input frame", c.picture(8));
  fill.ctx.setPoints(u"Point", {seed});
  fill.ctx.setColors(u"Filling color", {TColor{1, 0, 0, 1}});
  fill.ctx.setNumbers(u"Threshold", {0.5});
  fill.ctx.setFlags(u"Show results", {false});
  const talvix::RunResult r = fill();
  const auto size = fill.ctx.numbers(u"Size of object");
  if (!r.ok || size.empty() || size[0] == 0) return corpus::Verdict::kNone;
  *answer = std::to_string(size[0]);
  return size[0] == c.number("truth") ? corpus::Verdict::kRight : corpus::Verdict::kWrong;
}

TEST(Corpus, GantrelObjects) {
  corpus::Family family("gantrel_objects");
  // The centroids are sums over the pixels the truth weighs the same way:
  // a place may grow by 0.01 px or 10 %.
  family.run({{"place", 0.01, 0.1}}, [&](const corpus::Case& c, std::string* answer, corpus::Errors* errors) {
    if (c.at("method") == "centroid") return FrameCentroid(c, answer, errors);
    if (c.at("method") == "fill_spot_threshold") return SpotSize(c, answer);
    corpus::HostRun detect("gantrel", "object_detection_by_threshold");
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
    double off = 0;
    for (const TPoint& t : truth.centroids) {
      bool met = false;
      for (size_t k = 0; k < found.size() && !met; ++k) {
        const double d = std::hypot(found[k].x - t.x, found[k].y - t.y);
        if (!used[k] && d <= kCentroid) used[k] = met = true, off += d;
      }
      if (!met) return corpus::Verdict::kWrong;
    }
    if (!found.empty()) (*errors)["place"] = off / found.size();
    return corpus::Verdict::kRight;
  });
}

}  // namespace
