// mirvok's GPU filters (HSL colour filtration, local thresholding and grey
// levels, shock sharpening, shock morphology, denoise) on small photographs
// cut to odd sizes, within activity regions and on frames of one row or one
// column, each output compared pixel for pixel (B, G, R) with the picture a
// CPU oracle of the filter's definition drew. Small frames: the GPU runs in
// software on CI.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "corpus_runner.h"
#include "gl_test_util.h"
#include "module_run.h"
#include "pixel_judge.h"

namespace {

// "name=v[,v...];name=..." into the run's number, flag and colour inputs.
void SetInputs(module_test::MethodRun& op, const std::string& cells) {
  std::istringstream in(cells);
  std::string cell;
  while (std::getline(in, cell, ';')) {
    const size_t eq = cell.find('=');
    std::vector<double> v;
    std::istringstream list(cell.substr(eq + 1));
    std::string item;
    while (std::getline(list, item, ',')) v.push_back(std::stod(item));
    const std::u16string name = corpus::Utf16(cell.substr(0, eq));
    if (op.ctx.typeOf(name) == ptFlag) {
      op.ctx.setFlags(name, {v[0] != 0});
    } else if (op.ctx.typeOf(name) == ptRectangularRegion) {
      op.ctx.setRegions(name, {TRectangularRegion{v[0], v[1], v[2], v[3], v[4]}});
    } else if (op.ctx.typeOf(name) == ptColor) {
      op.ctx.setColors(name, {TColor{v[0], v[1], v[2], 1}});
    } else {
      op.ctx.setNumbers(name, v);
    }
  }
}

TEST(Corpus, GpuFilters) {
  REQUIRE_GL();
  corpus::Family family("gpu_filters");
  family.run([&](const corpus::Case& c, std::string* answer) {
    const int bpp = static_cast<int>(c.number("depth"));
    module_test::MethodRun op(c.at("module"), c.at("op"));
    op.ctx.setFrame(u"input frame", c.picture(bpp));
    op.ctx.setFlags(u"draw outputs into the image", {false});
    SetInputs(op, c.at("inputs"));
    if (!op().ok) return corpus::Verdict::kNone;
    return corpus::JudgeFrame(c, op.ctx.frame(u"output frame"), 32, answer, static_cast<int>(c.number("tolerance")));
  });
}

}  // namespace
