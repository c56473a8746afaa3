// gantrel's object detection by colour (discs and squares of the colour
// sought among other hues and greys) and by texture (patches of printed
// speckle on smooth paper) under camera variations; the truth is the shapes
// drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "corpus_runner.h"
#include "host_run.h"
#include "module_run.h"

namespace {

// An object's centroid within 1 px of its shape's centre (an antialiased or
// textured rim counts on every side alike), its size within the shape's
// bounds (see the cases).
constexpr double kCentre = 1;

struct Shape {
  double x, y, least, most;
};

std::vector<Shape> ParseTruth(const std::string& truth) {
  std::vector<Shape> shapes;
  std::stringstream in(truth);
  std::string part;
  while (std::getline(in, part, ';')) {
    Shape s{};
    std::sscanf(part.c_str(), "%lf,%lf,%lf,%lf", &s.x, &s.y, &s.least, &s.most);
    shapes.push_back(s);
  }
  return shapes;
}

TEST(Corpus, GantrelColorObjects) {
  corpus::Family family("gantrel_color_objects");
  family.run([&](const corpus::Case& c, std::string* answer) {
    const bool byColour = c.at("method") == "object_detection_by_color";
    corpus::HostRun detect("gantrel", c.at("method"));
    if (byColour) {
      int b = 0, g = 0, r = 0;
      std::sscanf(c.at("colour").c_str(), "%d:%d:%d", &b, &g, &r);
      detect.ctx.setFrame(u"Input frame", c.picture(32));
      detect.ctx.setColors(u"Color to find", {TColor{r / 255.0, g / 255.0, b / 255.0, 1}});
      detect.ctx.setNumbers(u"Color tolerance", {10});
      detect.ctx.setNumbers(u"Brightness tolerance", {0.25});
      detect.ctx.setNumbers(u"Saturation tolerance", {0.25});
    } else {
      detect.ctx.setFrame(u"Input frame", c.picture(8));
      detect.ctx.setNumbers(u"Deviation", {0.05});
    }
    detect.ctx.setNumbers(u"Minimum number of pixels", {100});
    detect.ctx.setNumbers(u"Objects on the border of region", {1});
    detect.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult run = detect();
    const auto count = detect.ctx.numbers(u"Number of objects detected");
    const auto centres = detect.ctx.points(u"Centroid");
    const auto sizes = detect.ctx.numbers(u"Size of object");
    if (!run.ok || count.empty() || count[0] == 0) return corpus::Verdict::kNone;
    std::ostringstream text;
    text << count[0];
    for (size_t k = 0; k < centres.size(); ++k)
      text << ";" << centres[k].x << "," << centres[k].y << "," << (k < sizes.size() ? sizes[k] : 0);
    *answer = text.str();
    const std::vector<Shape> truth = ParseTruth(c.truth());
    if (count[0] != truth.size() || centres.size() != truth.size() || sizes.size() != truth.size())
      return corpus::Verdict::kWrong;
    std::vector<bool> used(centres.size(), false);
    for (const Shape& s : truth) {
      bool met = false;
      for (size_t k = 0; k < centres.size() && !met; ++k) {
        if (!used[k] && std::hypot(centres[k].x - s.x, centres[k].y - s.y) <= kCentre && sizes[k] >= s.least &&
            sizes[k] <= s.most)
          used[k] = met = true;
      }
      if (!met) return corpus::Verdict::kWrong;
    }
    return corpus::Verdict::kRight;
  });
}

}  // namespace
