// mirvok's motion detection against a still background frame: a block come
// into the scene must be seen, and noise, JPEG loss or a slight change of
// light where nothing moved must not; some watched through a region drawn
// exactly round the block. Few cases: the GPU runs in software.
#include <gtest/gtest.h>

#include "case_inputs.h"
#include "corpus_runner.h"
#include "gl_test_util.h"
#include "host_run.h"
#include "module_run.h"

namespace {

TEST(Corpus, MirvokMotion) {
  REQUIRE_GL();
  corpus::Family family("mirvok_motion");
  family.run([&](const corpus::Case& c, std::string* answer) {
    // A new instance a case: the module keeps its background between runs.
    corpus::HostRun detect("mirvok", "gpu_motion_detection");
    detect.ctx.setUnnamed(u"mask frame");
    detect.ctx.setFrame(u"input frame", c.picture(8));
    detect.ctx.setFrame(u"external background frame", c.frame(c.name() + ".background.png", 8));
    detect.ctx.setFlags(u"use dynamic background", {false});
    detect.ctx.setNumbers(u"threshold", {0.2});
    detect.ctx.setFlags(u"draw outputs into the image", {false});
    TRectangularRegion region;
    if (corpus::RegionCell(c.at("region"), &region)) detect.ctx.setRegions(u"activity region", {region});
    const talvix::RunResult result = detect();
    const auto moved = detect.ctx.flags(u"motion detected");
    if (!result.ok || moved.empty()) return corpus::Verdict::kNone;
    *answer = moved[0] ? "yes" : "no";
    return *answer == c.truth() ? corpus::Verdict::kRight : corpus::Verdict::kWrong;
  });
}

}  // namespace
