// Judging oskvel's classifiers on the shape families: copies of a pattern
// frame's four shapes (disc, square, triangle, bar), each copy's class the
// one its shape's pattern particle defines (the case's "classes", from the
// drawing). As those are four different numbers, a right answer puts every
// copy of a shape in one class and copies of different shapes in different
// classes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "corpus_runner.h"
#include "host_run.h"
#include "module_run.h"
#include "pose_judge.h"

namespace shape_classes {

// A result belongs to a shape whose centre lies within 10 px of its own (the
// result gives the middle of its extent, a turned triangle's lies off the
// centre drawn; the shapes are 60 px apart or more).
inline constexpr double kNear = 10;

struct Result {
  int cls;
  TPoint centre;
};

inline std::vector<Result> Classify(const talvix::FrameBuffer& frame, const talvix::FrameBuffer& pattern,
                                    const TRingRegion* ring, bool* ok) {
  corpus::HostRun run("oskvel", ring ? "classifier_in_ring_region" : "classifier_in_rectangular_region");
  run.ctx.setFrame(u"Input frame", frame);
  run.ctx.setFrame(u"Pattern frame", pattern);
  for (const char16_t* n : {u"Horizontal template scanline number", u"Vertical template scanline number"})
    run.ctx.setNumbers(n, {60});
  if (ring) {
    run.ctx.setRingRegions(u"Examination region", {*ring});
    run.ctx.setNumbers(u"Scanline number", {40});
  } else {
    run.ctx.setNumbers(u"Horizontal camera scanline number", {60});
    run.ctx.setNumbers(u"Vertical camera scanline number", {60});
  }
  // The same contrast for both methods: the rectangular method's own.
  run.ctx.setNumbers(u"Gradient threshold", {0.2});
  run.ctx.setFlags(u"Object color", {true});
  run.ctx.setFlags(u"Show results", {false});
  *ok = run().ok;
  const auto classes = run.ctx.numbers(u"Result classes");
  const auto rects = run.ctx.rectangles(u"Result rectangles");
  std::vector<Result> out;
  for (size_t i = 0; i < std::min(classes.size(), rects.size()); ++i)
    out.push_back({static_cast<int>(classes[i]), {rects[i].cx, rects[i].cy}});
  return out;
}

inline const Result* Near(const std::vector<Result>& results, TPoint p, double near) {
  for (const Result& r : results)
    if (std::hypot(r.centre.x - p.x, r.centre.y - p.y) <= near) return &r;
  return nullptr;
}

// The verdict on a case: the rectangular method over the whole frame, or the
// ring method in `ring`. Right when every copy has its shape's class and
// nothing else was classified.
inline corpus::Verdict Judge(const corpus::Case& c, const TRingRegion* ring, std::string* answer) {
  std::map<std::string, int> classOf;
  std::stringstream classes(c.at("classes"));
  std::string item;
  while (std::getline(classes, item, ';')) {
    const size_t eq = item.find('=');
    classOf[item.substr(0, eq)] = std::stoi(item.substr(eq + 1));
  }
  if (classOf.size() != 4)
    throw std::invalid_argument("\"classes\" names " + std::to_string(classOf.size()) + " shapes");
  bool ok = false;
  const std::vector<Result> found = Classify(c.picture(8), corpus::PatternPicture(c, 8), ring, &ok);
  if (!ok || found.empty()) return corpus::Verdict::kNone;
  std::ostringstream text;
  for (const Result& r : found) text << r.cls << "@" << r.centre.x << "," << r.centre.y << ";";
  *answer = text.str();
  std::stringstream truth(c.truth());
  std::string part;
  size_t objects = 0;
  bool right = true;
  while (std::getline(truth, part, ';')) {
    ++objects;
    const size_t a = part.find(','), b = part.find(',', a + 1);
    const TPoint centre{std::stod(part.substr(a + 1, b - a - 1)), std::stod(part.substr(b + 1))};
    // A scene scaled up by "zoom" moves the middles as far times that.
    const Result* r = Near(found, centre, kNear * c.number("zoom", 1));
    const auto kind = classOf.find(part.substr(0, a));
    if (kind == classOf.end()) throw std::invalid_argument("no class for " + part.substr(0, a));
    right = right && r && r->cls == kind->second;
  }
  return right && found.size() == objects ? corpus::Verdict::kRight : corpus::Verdict::kWrong;
}

}  // namespace shape_classes
