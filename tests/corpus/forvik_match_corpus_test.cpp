// forvik's geometric match: drawn parts on a dark ground and in photographs,
// turned, scaled from 0.6 to 1.8 and under camera variations; another part
// and the pattern's mirror image as pictures without it; cuts of photographs
// pasted into others, and photographs without the cut. The search spans
// every angle and scales 0.5 to 2, as the method's own tests set it.
#include <gtest/gtest.h>

#include "corpus_runner.h"
#include "host_run.h"
#include "module_run.h"
#include "pose_judge.h"

namespace {

// Place within 2 px + 3 % of the pattern's side, angle within 3 degrees,
// scale within 5 %: the pose comes from fits over many border pixels.
constexpr corpus::Tolerance kTolerance{2, 0.03, 3, 0.05};
// A right answer's place may grow by 0.1 px, its angle by 0.1 degree and
// its scale by 0.005 (or 10 % of each): the pose is refined finer than that.
const std::vector<corpus::Precision> kPrecision = {{"place", 0.1, 0.1}, {"angle", 0.1, 0.1}, {"scale", 0.005, 0.1}};

TEST(Corpus, ForvikMatch) {
  corpus::Family family("forvik_match");
  family.run(kPrecision, [&](const corpus::Case& c, std::string* answer, corpus::Errors* errors) {
    corpus::HostRun match("forvik", "geometric_matching");  // fresh: no case hangs on the one before
    const talvix::FrameBuffer pattern = corpus::PatternPicture(c, 8);
    match.ctx.setFrame(u"Input frame", c.picture(8));
    match.ctx.setFrame(u"Pattern frame", pattern);
    match.ctx.setNumbers(u"Horizontal template scanline number", {10});
    match.ctx.setNumbers(u"Vertical template scanline number", {10});
    // The photographs' scenes run at the listed defaults (quality 0.5, ten lines).
    const double lines = c.number("lines", 40);
    match.ctx.setNumbers(u"Horizontal camera scanline number", {lines});
    match.ctx.setNumbers(u"Vertical camera scanline number", {lines});
    match.ctx.setNumbers(u"Image quality", {c.number("quality", 0.9)});
    match.ctx.setNumbers(u"Upper scaling limit [0-]", {2.0});
    match.ctx.setNumbers(u"Lower scaling limit [0-]", {0.5});
    match.ctx.setNumbers(u"Matching Limit", {c.number("limit", 0.5)});
    match.ctx.setNumbers(u"Maximum number of pattern occurancies", {1});
    match.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult r = match();
    const auto rects = match.ctx.rectangles(u"Result rectangles");
    std::optional<corpus::Pose> found;
    if (r.ok && !rects.empty())
      found = corpus::Pose{rects[0].cx, rects[0].cy, rects[0].angle, rects[0].width / c.number("pw")};
    return corpus::JudgePose(c, found, kTolerance, answer, errors);
  });
}

}  // namespace
