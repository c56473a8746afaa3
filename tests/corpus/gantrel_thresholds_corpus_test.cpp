// gantrel's unimodal (flank rule) and local thresholds over whole frames of
// printed labels under camera variations and of photographs, grey and
// colour, and over regions of labels, the output cropped to the region's box
// or not: the output compared pixel for pixel (B, G, R) with the picture an
// exact oracle of the rule drew, and the unimodal level with the oracle's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "corpus_runner.h"
#include "host_run.h"
#include "image_io.h"
#include "module_run.h"

namespace {

std::string Beside(const corpus::Case& c, const std::string& suffix) {
  std::string path = c.picturePath();
  return path.replace(path.size() - 4, 4, suffix);
}

TEST(Corpus, GantrelThresholds) {
  corpus::Family family("gantrel_thresholds");
  family.run([&](const corpus::Case& c, std::string* answer) {
    const int bpp = c.at("depth") == "32" ? 32 : 8;
    const bool unimodal = c.at("method") == "unimodal_threshold";
    std::string level = "-";
    if (unimodal) std::ifstream(Beside(c, ".truth.txt")) >> level;
    corpus::HostRun op("gantrel", c.at("method"));
    op.ctx.setFrame(u"Input frame", c.picture(bpp));
    if (!unimodal) {
      op.ctx.setNumbers(u"Threshold", {c.number("threshold")});
      op.ctx.setNumbers(u"Area", {c.number("area")});
      op.ctx.setNumbers(u"Sensitivity", {c.number("sensitivity")});
    }
    if (!c.at("rx").empty()) {
      op.ctx.setRegions(u"Region",
                        {{c.number("rx"), c.number("ry"), c.number("rw"), c.number("rh"), c.number("angle")}});
    }
    op.ctx.setFlags(u"Crop output frame", {c.number("crop") != 0});
    const talvix::RunResult r = op();
    const talvix::FrameBuffer* out = op.ctx.frame(u"Output frame");
    // A histogram the rule cannot serve is refused: right when the oracle
    // refuses too.
    if (level == "refuse") return r.ok ? corpus::Verdict::kWrong : corpus::Verdict::kRight;
    if (!r.ok || !out) return corpus::Verdict::kNone;
    if (unimodal) {
      const auto found = op.ctx.numbers(u"Threshold");
      const int foundLevel = found.empty() ? -1 : static_cast<int>(std::lround(found[0] * 255));
      if (foundLevel != std::stoi(level)) {
        *answer = "level " + std::to_string(foundLevel) + " against " + level;
        return corpus::Verdict::kWrong;
      }
    }
    std::string error;
    const talvix::FrameBuffer want = modhost::ReadImage(Beside(c, ".truth.png"), bpp, &error);
    EXPECT_TRUE(error.empty()) << error;
    if (out->width() != want.width() || out->depth() != want.depth() || out->bpp() != bpp) {
      *answer = std::to_string(out->width()) + " x " + std::to_string(out->depth()) + " at " +
                std::to_string(out->bpp()) + " bpp";
      return corpus::Verdict::kWrong;
    }
    int differ = 0;
    for (int y = 0; y < want.depth(); ++y) {
      for (int x = 0; x < want.width(); ++x) {
        for (int k = 0; k < std::min(bpp / 8, 3); ++k) differ += out->pixel(x, y)[k] != want.pixel(x, y)[k];
      }
    }
    *answer = std::to_string(differ) + " channel values differ";
    return differ == 0 ? corpus::Verdict::kRight : corpus::Verdict::kWrong;
  });
}

}  // namespace
