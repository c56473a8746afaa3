// forvik's line detection by threshold on an object whose border is straight
// or bends once, scanned from the ground into the object in a region or the
// whole frame, under camera variations; the truth is the border's straight
// pieces within the region.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "corpus_runner.h"
#include "host_run.h"
#include "module_run.h"

namespace {

double DistanceToLine(TPoint p, const TLine& s) {
  return std::abs((s.x1 - s.x0) * (p.y - s.y0) - (s.y1 - s.y0) * (p.x - s.x0)) / std::hypot(s.x1 - s.x0, s.y1 - s.y0);
}

// A found line lies on a piece when both its ends lie within 2 px of the
// piece's line (the first pixel over the threshold lies up to a pixel past
// the border) and within the piece's rows, give or take a scan line's gap.
bool On(const TLine& l, const TLine& piece, double gap) {
  const double lo = std::min(piece.y0, piece.y1) - gap, hi = std::max(piece.y0, piece.y1) + gap;
  return DistanceToLine({l.x0, l.y0}, piece) <= 2 && DistanceToLine({l.x1, l.y1}, piece) <= 2 && l.y0 >= lo &&
         l.y0 <= hi && l.y1 >= lo && l.y1 <= hi;
}

std::vector<TLine> ParseTruth(const std::string& truth) {
  std::vector<TLine> pieces;
  std::stringstream in(truth);
  std::string part;
  while (std::getline(in, part, ';')) {
    TLine l{};
    std::sscanf(part.c_str(), "%lf,%lf,%lf,%lf", &l.x0, &l.y0, &l.x1, &l.y1);
    pieces.push_back(l);
  }
  return pieces;
}

constexpr int kScanLines = 30;

TEST(Corpus, ForvikThresholdLines) {
  corpus::Family family("forvik_threshold_lines");
  family.run({{"place", 0.1, 0.1}}, [&](const corpus::Case& c, std::string* answer, corpus::Errors* errors) {
    corpus::HostRun detect("forvik", "line_detection_by_threshold");
    const talvix::FrameBuffer picture = c.picture(8);
    detect.ctx.setFrame(u"Input frame", picture);
    // Without a region the method scans the whole frame every 4 rows.
    double gap = 4 + 1;
    if (!c.at("rx").empty()) {
      const TRectangularRegion region{c.number("rx"), c.number("ry"), c.number("rw"), c.number("rh"), 0};
      detect.ctx.setRegions(u"Examination region", {region});
      detect.ctx.setNumbers(u"Number of horizontal scanlines", {kScanLines});
      gap = region.height / kScanLines + 1;
    }
    detect.ctx.setNumbers(u"Threshold level", {0.5});
    detect.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult r = detect();
    const auto lines = detect.ctx.lines(u"Result lines");
    if (!r.ok || lines.empty()) return corpus::Verdict::kNone;
    const std::vector<TLine> pieces = ParseTruth(c.truth());
    std::vector<bool> covered(pieces.size(), false);
    bool stray = false;
    double off = 0;  // the ends' summed distances to their pieces
    int ends = 0;
    std::ostringstream text;
    for (const TLine& l : lines) {
      text << l.x0 << "," << l.y0 << "-" << l.x1 << "," << l.y1 << ";";
      bool on = false;
      for (size_t k = 0; k < pieces.size(); ++k) {
        if (!On(l, pieces[k], gap)) continue;
        on = true;
        off += DistanceToLine({l.x0, l.y0}, pieces[k]) + DistanceToLine({l.x1, l.y1}, pieces[k]);
        ends += 2;
        // Most of the piece: the chain's ends lie up to a scan line's gap
        // inside each end of it.
        const double piece = std::hypot(pieces[k].x1 - pieces[k].x0, pieces[k].y1 - pieces[k].y0);
        covered[k] = covered[k] || std::hypot(l.x1 - l.x0, l.y1 - l.y0) >= 0.6 * piece;
      }
      stray = stray || !on;
    }
    *answer = text.str();
    if (ends) (*errors)["place"] = off / ends;
    bool all = !stray;
    for (bool b : covered) all = all && b;
    return all ? corpus::Verdict::kRight : corpus::Verdict::kWrong;
  });
}

}  // namespace
