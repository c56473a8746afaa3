// lomber's colour match: discs of several colours, a pattern frame of one of
// them; the discs of that colour are found (each centroid within 2 px of the
// drawn centre) and the others, a neighbouring hue among them, left alone.
// Pictures with no disc of the colour must find nothing. The dominant-colour
// match learns the colour from a two-coloured sample, the target's the larger
// part.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "corpus_runner.h"
#include "host_run.h"
#include "module_run.h"
#include "pose_judge.h"

namespace {

constexpr double kPlace = 2;
// Four times the pattern's own spread: the discs' edges and the camera's
// noise spread their colour wider than the patch's.
constexpr double kTolerance = 4;
constexpr double kHueHalfWidth = 12;

TEST(Corpus, LomberColours) {
  corpus::Family family("lomber_colours");
  family.run([&](const corpus::Case& c, std::string* answer) {
    std::vector<TPoint> truth;
    if (c.truth() != "none") {
      std::stringstream in(c.truth());
      std::string part;
      while (std::getline(in, part, ';')) {
        const size_t comma = part.find(',');
        truth.push_back({std::stod(part.substr(0, comma)), std::stod(part.substr(comma + 1))});
      }
    }
    const bool dominant = c.at("method") == "color_match_dominant";
    corpus::HostRun match("lomber", dominant ? "color_match_dominant" : "color_match_average");
    match.ctx.setFrame(u"InputFrame", c.picture(32));
    match.ctx.setFrame(u"Pattern frame", corpus::PatternPicture(c, 32));
    if (dominant) {
      // The hue window's half-width in degrees, under the 40 degrees to the
      // neighbouring hue; lightness and saturation as shading and edges spread them.
      match.ctx.setNumbers(u"Color Tolerance", {kHueHalfWidth});
      match.ctx.setNumbers(u"Lightness Tolerance", {0.12});
      match.ctx.setNumbers(u"Saturation Tolerance", {0.2});
    } else {
      match.ctx.setNumbers(u"Method", {0});
      match.ctx.setNumbers(u"Color Tolerance", {kTolerance});
      match.ctx.setNumbers(u"Pattern dimension (pixels)", {40});
    }
    match.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult result = match();
    const auto centres = match.ctx.points(u"Center");
    if (!result.ok || centres.empty()) return corpus::Verdict::kNone;
    std::ostringstream text;
    for (const TPoint& p : centres) text << p.x << "," << p.y << ";";
    *answer = text.str();
    if (centres.size() != truth.size()) return corpus::Verdict::kWrong;
    for (const TPoint& t : truth) {
      bool met = false;
      for (const TPoint& p : centres) met = met || std::hypot(p.x - t.x, p.y - t.y) <= kPlace;
      if (!met) return corpus::Verdict::kWrong;
    }
    return corpus::Verdict::kRight;
  });
}

}  // namespace
