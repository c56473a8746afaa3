// kestan's feature match: the pattern picture's features saved to a data
// object, then the object found in photographs turned, scaled, tilted,
// under camera variations and pasted in; pictures without it as well. Some
// save the features from a region drawn round the pattern pasted into a
// photograph ("save_in"). Few cases: the GPU runs in software on CI.
#include <gtest/gtest.h>

#include "corpus_runner.h"
#include "gl_test_util.h"
#include "host_run.h"
#include "module_run.h"
#include "pose_judge.h"

namespace {

// Place within 2 px + 3 % of the object's side, angle within 3 degrees,
// scale within 8 %: the pose is fitted to many matched keypoints.
constexpr corpus::Tolerance kTolerance{2, 0.03, 3, 0.08};
// A right answer's place may grow by 0.1 px, its angle by 0.1 degree and
// its scale by 0.005 (or 10 % of each): the pose is refined finer than that.
const std::vector<corpus::Precision> kPrecision = {{"place", 0.1, 0.1}, {"angle", 0.1, 0.1}, {"scale", 0.005, 0.1}};

TEST(Corpus, KestanMatch) {
  REQUIRE_GL();
  corpus::Family family("kestan_match");
  family.run(kPrecision, [&](const corpus::Case& c, std::string* answer, corpus::Errors* errors) {
    corpus::HostRun save("kestan", "gpu_feature_save_data");
    if (c.at("save_in").empty()) {
      save.ctx.setFrame(u"input frame", corpus::PatternPicture(c, 8));
    } else {
      // The region is the pasted pattern's: "save_in" is "photograph,x,y"
      // or "photograph,x,y,angle", its top-left corner counted from the top
      // row before the pattern was turned about its centre by the angle.
      std::vector<double> at;
      const std::string& in = c.at("save_in");
      for (size_t comma = in.find(','); comma != std::string::npos; comma = in.find(',', comma + 1))
        at.push_back(std::stod(in.substr(comma + 1)));
      talvix::FrameBuffer ground = c.frame(c.name() + ".save.png", 8);
      const double pw = c.number("pw"), ph = c.number("ph"), turn = at.size() > 2 ? at[2] : 0.0;
      save.ctx.setRegions(u"scanned region",
                          {{at.at(0) + pw / 2 - 0.5, ground.depth() - 1 - (at.at(1) + ph / 2 - 0.5), pw, ph, turn}});
      save.ctx.setFrame(u"input frame", std::move(ground));
    }
    save.ctx.setFlags(u"draw outputs into the picture", {false});
    save.ctx.setNumbers(u"features threshold", {0.02});  // as the module's own tests save objects
    if (!save().ok) return corpus::Verdict::kNone;
    corpus::HostRun match("kestan", "gpu_feature_match_data");
    match.ctx.setFrame(u"input frame", c.picture(8));
    match.ctx.setData(u"data object with descriptors", save.ctx.data(u"data object with found features"));
    match.ctx.setFlags(u"draw outputs into the picture", {false});
    const talvix::RunResult r = match();
    const auto rects = match.ctx.rectangles(u"found rectangle");
    const auto matches = match.ctx.numbers(u"number of found matches");
    std::optional<corpus::Pose> found;
    if (r.ok && !rects.empty() && !matches.empty() && matches[0] > 0)
      found = corpus::Pose{rects[0].cx, rects[0].cy, rects[0].angle, rects[0].width / c.number("pw")};
    return corpus::JudgePose(c, found, kTolerance, answer, errors);
  });
}

}  // namespace
