// nesbar's GPU pattern match, grey-value and binary, on photographs and
// drawings: copies, turns, scales, camera variations and pictures without
// the pattern. Few cases: the GPU runs in software on CI.
#include <gtest/gtest.h>

#include "corpus_runner.h"
#include "gl_test_util.h"
#include "host_run.h"
#include "module_run.h"
#include "pose_judge.h"

namespace {

// Place within 2 px + 3 % of the pattern's side, angle within 5 degrees (the
// search steps by 5 and refines), scale within 6 % (steps of 0.1, refined).
constexpr corpus::Tolerance kTolerance{2, 0.03, 5, 0.06};
// A right answer's place may grow by 0.1 px, its angle by 0.1 degree and
// its scale by 0.005 (or 10 % of each): the pose is refined finer than that.
const std::vector<corpus::Precision> kPrecision = {{"place", 0.1, 0.1}, {"angle", 0.1, 0.1}, {"scale", 0.005, 0.1}};

TEST(Corpus, NesbarPattern) {
  REQUIRE_GL();
  corpus::Family family("nesbar_pattern");
  family.run(kPrecision, [&](const corpus::Case& c, std::string* answer, corpus::Errors* errors) {
    corpus::HostRun match("nesbar", c.at("method"));  // fresh: no case hangs on the one before
    match.ctx.setFrame(u"input frame", c.picture(8));
    match.ctx.setFrame(u"pattern", corpus::PatternPicture(c, 8));
    match.ctx.setNumbers(u"begin rotation", {c.number("rot_begin")});
    match.ctx.setNumbers(u"end rotation", {c.number("rot_end")});
    match.ctx.setNumbers(u"rotation step", {c.number("rot_step")});
    match.ctx.setNumbers(u"begin scale", {c.number("scale_begin")});
    match.ctx.setNumbers(u"end scale", {c.number("scale_end")});
    match.ctx.setNumbers(u"scale step", {c.number("scale_step")});
    match.ctx.setNumbers(u"requested correlation", {c.number("corr")});
    match.ctx.setFlags(u"draw outputs into the picture", {false});
    const talvix::RunResult r = match();
    const auto rects = match.ctx.rectangles(u"found rectangle");
    const auto scales = match.ctx.numbers(u"found scale");
    std::optional<corpus::Pose> found;
    if (r.ok && !rects.empty() && !scales.empty())
      found = corpus::Pose{rects[0].cx, rects[0].cy, rects[0].angle, scales[0]};
    return corpus::JudgePose(c, found, kTolerance, answer, errors);
  });
}

}  // namespace
