// kelmar's pattern match, grey and colour, on photographs: exact copies,
// turned and tilted frames, camera variations, drawings pasted in, and
// pictures without the pattern. A user's settings: the allowed rotation
// spans the copy's angle, one match asked for.
#include <gtest/gtest.h>

#include "corpus_runner.h"
#include "host_run.h"
#include "module_run.h"
#include "pose_judge.h"

namespace {

// The method gives out no scale: place within 2 px + 3 % of the pattern's
// side, angle within 5 degrees (its fine angle step is at most 5).
constexpr corpus::Tolerance kTolerance{2, 0.03, 5, 0};
// A right answer's place may grow by 0.1 px and its angle by 0.1 degree (or
// 10 %): the refinement places and turns the pattern finer than that.
const std::vector<corpus::Precision> kPrecision = {{"place", 0.1, 0.1}, {"angle", 0.1, 0.1}};

TEST(Corpus, KelmarPattern) {
  corpus::Family family("kelmar_pattern");
  family.run(kPrecision, [&](const corpus::Case& c, std::string* answer, corpus::Errors* errors) {
    // A fresh instance per case: what an instance keeps from its last run
    // changes some answers, and a case's verdict must not hang on its order.
    const bool isColour = c.at("method") == "colour";
    corpus::HostRun match("kelmar", isColour ? "pattern_match_color" : "pattern_match_monochrome");
    match.ctx.setFrame(u"Input frame", c.picture(isColour ? 32 : 8));
    match.ctx.setFrame(u"Pattern frame", corpus::PatternPicture(c, isColour ? 32 : 8));
    match.ctx.setNumbers(u"Allowed rotation", {c.number("rotation")});
    match.ctx.setNumbers(u"Minimal matching score", {c.number("score", 0.7)});
    match.ctx.setNumbers(u"Maximum number of pattern occurancies", {1});
    match.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult r = match();
    const auto rects = match.ctx.rectangles(u"Output rectangle");
    std::optional<corpus::Pose> found;
    if (r.ok && !rects.empty()) found = corpus::Pose{rects[0].cx, rects[0].cy, rects[0].angle, 1};
    return corpus::JudgePose(c, found, kTolerance, answer, errors);
  });
}

}  // namespace
