// ilvant's geometric frame operations (rotate by any angle, translate, crop,
// downsample, oversample and resize in the three interpolations) on
// photographs cut to odd sizes and on frames of one row or one column, each
// output compared pixel for pixel (B, G, R) with the picture an exact oracle
// of the operation's definition drew.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "corpus_runner.h"
#include "module_run.h"
#include "pixel_judge.h"

namespace {

// "name=v[,v...];name=..." into the run's inputs of each type.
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
    if (name == u"Crop") {
      op.ctx.setFlags(name, {v[0] != 0});
    } else if (name == u"Rotation center" || name == u"Offset") {
      op.ctx.setPoints(name, {TPoint{v[0], v[1]}});
    } else if (name == u"Region") {
      op.ctx.setRegions(name, {TRectangularRegion{v[0], v[1], v[2], v[3], v[4]}});
    } else {
      op.ctx.setNumbers(name, v);
    }
  }
}

TEST(Corpus, GeometryOps) {
  corpus::Family family("geometry_ops");
  family.run([&](const corpus::Case& c, std::string* answer) {
    const int bpp = static_cast<int>(c.number("depth"));
    module_test::MethodRun op(c.at("module"), c.at("op"));
    op.ctx.setFrame(u"Input frame", c.picture(bpp));
    SetInputs(op, c.at("inputs"));
    if (!op().ok) return corpus::Verdict::kNone;
    return corpus::JudgeFrame(c, op.ctx.frame(u"Output frame"), bpp, answer);
  });
}

}  // namespace
