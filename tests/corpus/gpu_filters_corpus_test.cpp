// mirvok's GPU filters (HSL colour filtration, local thresholding and grey
// levels, shock sharpening, shock morphology, denoise) on small photographs
// cut to odd sizes, within activity regions and on frames of one row or one
// column, each output compared pixel for pixel (B, G, R) with the picture a
// CPU oracle of the filter's definition drew. Small frames but one of a
// camera's size: the GPU runs in software on CI.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_inputs.h"
#include "corpus_runner.h"
#include "gl_test_util.h"
#include "host_run.h"
#include "module_run.h"
#include "pixel_judge.h"

namespace {

TEST(Corpus, GpuFilters) {
  REQUIRE_GL();
  corpus::Family family("gpu_filters");
  family.run([&](const corpus::Case& c, std::string* answer) {
    const int bpp = static_cast<int>(c.number("depth"));
    corpus::HostRun op(c.at("module"), c.at("op"));
    op.ctx.setFrame(u"input frame", c.picture(bpp));
    op.ctx.setFlags(u"draw outputs into the image", {false});
    corpus::SetInputs(op, c.at("inputs"));
    if (!op().ok) return corpus::Verdict::kNone;
    return corpus::JudgeFrame(c, op.ctx.frame(u"output frame"), 32, answer, static_cast<int>(c.number("tolerance")));
  });
}

}  // namespace
