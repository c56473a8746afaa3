// forvik's line detection by contour on a rectangle drawn exactly at a turn,
// plain or on photographs, under camera variations: its four sides, and on a
// plain ground no line elsewhere (a photograph has straight edges of its own).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "corpus_runner.h"
#include "host_run.h"
#include "module_run.h"

namespace {

double DistanceToLine(TPoint p, TPoint a, TPoint b) {
  return std::abs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / std::hypot(b.x - a.x, b.y - a.y);
}

// A found line runs along a side when both its ends lie within 3 px of the
// side's line (border pixels lie up to a pixel inside the drawn edge, an end
// may run round a corner) and it covers most of the side.
bool Along(const TLine& l, TPoint a, TPoint b) {
  return DistanceToLine({l.x0, l.y0}, a, b) < 3 && DistanceToLine({l.x1, l.y1}, a, b) < 3 &&
         std::hypot(l.x1 - l.x0, l.y1 - l.y0) > 0.7 * std::hypot(b.x - a.x, b.y - a.y);
}

TEST(Corpus, ForvikLines) {
  corpus::Family family("forvik_lines");
  family.run({{"place", 0.1, 0.1}}, [&](const corpus::Case& c, std::string* answer, corpus::Errors* errors) {
    corpus::HostRun detect("forvik", "line_detection_by_contour");
    detect.ctx.setFrame(u"Input frame", c.picture(8));
    detect.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult r = detect();
    const auto lines = detect.ctx.lines(u"Result lines");
    if (!r.ok || lines.empty()) return corpus::Verdict::kNone;
    std::array<TPoint, 4> corner{};
    std::sscanf(c.truth().c_str(), "%lf,%lf;%lf,%lf;%lf,%lf;%lf,%lf", &corner[0].x, &corner[0].y, &corner[1].x,
                &corner[1].y, &corner[2].x, &corner[2].y, &corner[3].x, &corner[3].y);
    std::array<bool, 4> sideHit{};
    bool stray = false;
    double off = 0;  // the ends' summed distances to their sides
    int ends = 0;
    std::ostringstream text;
    for (const TLine& l : lines) {
      text << l.x0 << "," << l.y0 << "-" << l.x1 << "," << l.y1 << ";";
      bool onSide = false;
      for (int k = 0; k < 4; ++k) {
        if (!Along(l, corner[k], corner[(k + 1) % 4])) continue;
        sideHit[k] = onSide = true;
        off += DistanceToLine({l.x0, l.y0}, corner[k], corner[(k + 1) % 4]) +
               DistanceToLine({l.x1, l.y1}, corner[k], corner[(k + 1) % 4]);
        ends += 2;
      }
      stray = stray || !onSide;
    }
    *answer = text.str();
    if (ends) (*errors)["place"] = off / ends;
    const bool all = sideHit[0] && sideHit[1] && sideHit[2] && sideHit[3];
    return all && !(stray && c.at("ground") == "plain") ? corpus::Verdict::kRight : corpus::Verdict::kWrong;
  });
}

}  // namespace
