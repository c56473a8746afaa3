// ilvant's geometric frame operations (rotate by any angle, translate, crop,
// downsample, oversample and resize in the three interpolations) on
// photographs cut to odd sizes and on frames of one row or one column, each
// output compared pixel for pixel (B, G, R) with the picture an exact oracle
// of the operation's definition drew.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_inputs.h"
#include "corpus_runner.h"
#include "host_run.h"
#include "module_run.h"
#include "pixel_judge.h"

namespace {

TEST(Corpus, GeometryOps) {
  corpus::Family family("geometry_ops");
  family.run([&](const corpus::Case& c, std::string* answer) {
    const int bpp = static_cast<int>(c.number("depth"));
    corpus::HostRun op(c.at("module"), c.at("op"));
    op.ctx.setFrame(u"Input frame", c.picture(bpp));
    corpus::SetInputs(op, c.at("inputs"));
    if (!op().ok) return corpus::Verdict::kNone;
    return corpus::JudgeFrame(c, op.ctx.frame(u"Output frame"), bpp, answer);
  });
}

}  // namespace
