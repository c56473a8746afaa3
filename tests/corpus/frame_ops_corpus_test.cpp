// Frame, filter and threshold operations on photographs cut to odd sizes and
// on frames of one row or one column, each output compared pixel for pixel
// (B, G, R) with the picture an exact oracle of the operation's definition
// drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "corpus_runner.h"
#include "host_run.h"
#include "image_io.h"
#include "module_run.h"

namespace {

// The number input of each operation that takes one.
const std::map<std::string, std::u16string> kValueInput = {{"add_const", u"Add value"},
                                                           {"mult_const", u"Multiplier"},
                                                           {"median", u"Neighbourhood radius"},
                                                           {"minimum", u"Neighbourhood radius"},
                                                           {"maximum", u"Neighbourhood radius"},
                                                           {"extreme", u"Neighbourhood radius"},
                                                           {"simple_threshold", u"Threshold"},
                                                           {"simple_threshold_region", u"Threshold"},
                                                           {"get_threshold", u"Requested rate of black pixels"}};

TEST(Corpus, FrameOps) {
  corpus::Family family("frame_ops");
  family.run([&](const corpus::Case& c, std::string* answer) {
    // Any depth other than "32", an empty one included, runs the case at 8 bpp, and the truth
    // picture is read at that same depth.
    const int bpp = c.at("depth") == "32" ? 32 : 8;
    corpus::HostRun op(c.at("module"), c.at("op"));
    op.ctx.setFrame(u"Input frame", c.picture(bpp));
    // Only operations listed in kValueInput get a number input; the others run on their own
    // defaults.
    if (auto it = kValueInput.find(c.at("op")); it != kValueInput.end())
      op.ctx.setNumbers(it->second, {c.number("value")});
    if (!c.at("intensity").empty()) op.ctx.setNumbers(u"Intensity", {c.number("intensity")});
    const talvix::RunResult r = op();
    const talvix::FrameBuffer* out = op.ctx.frame(u"Output frame");
    // A failed run or a missing output frame counts as no answer, not a wrong one.
    if (!r.ok || !out) return corpus::Verdict::kNone;
    std::string path = c.picturePath(), error;
    // The last four characters are replaced, so "cut.png" becomes "cut.truth.png".
    path.replace(path.size() - 4, 4, ".truth.png");
    const talvix::FrameBuffer want = modhost::ReadImage(path, bpp, &error);
    // A failed read fails the test but still goes on to the comparison below.
    EXPECT_TRUE(error.empty()) << error;
    // A size or depth mismatch is judged wrong before any pixel is read, so the loops never index
    // past either frame.
    if (out->width() != want.width() || out->depth() != want.depth() || out->bpp() != bpp) {
      *answer = std::to_string(out->width()) + " x " + std::to_string(out->depth()) + " at " +
                std::to_string(out->bpp()) + " bpp";
      return corpus::Verdict::kWrong;
    }
    int differ = 0, most = 0;
    for (int y = 0; y < want.depth(); ++y) {
      for (int x = 0; x < want.width(); ++x) {
        // 8 bpp compares one channel and 32 bpp compares three (B, G, R); the fourth byte is
        // ignored.
        for (int k = 0; k < std::min(bpp / 8, 3); ++k) {
          const int d = std::abs(out->pixel(x, y)[k] - want.pixel(x, y)[k]);
          // differ counts channel values rather than pixels, so one pixel off in all three
          // channels adds 3.
          differ += d > 0;
          most = std::max(most, d);
        }
      }
    }
    *answer = std::to_string(differ) + " channel values differ, by up to " + std::to_string(most);
    // Only an exact match is right; a difference of 1 in any single channel makes the case wrong.
    return differ == 0 ? corpus::Verdict::kRight : corpus::Verdict::kWrong;
  });
}

}  // namespace
