// kestan's file-based and multiple-object searches: each object's descriptors
// saved from its own picture to a descriptor file or a data object, then
// searched for in a photograph holding several copies of it, or one copy
// each of two objects, or none; the count and the place of every copy
// judged. The keypoint search's points are judged by whether each lies on a
// copy. Few cases: the GPU runs in software on CI.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "corpus_runner.h"
#include "gl_test_util.h"
#include "host_run.h"
#include "module_run.h"
#include "pose_judge.h"

namespace {

// As kestan_match: place within 2 px + 3 % of the object's side, angle
// within 3 degrees, scale within 8 %.
constexpr corpus::Tolerance kTolerance{2, 0.03, 3, 0.08};

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, by))
    if (!item.empty()) out.push_back(item);
  return out;
}

struct Copy {
  std::string object;
  corpus::Pose pose;
  bool claimed = false;
};

// "A:x,y,angle,scale;..." or "none".
std::vector<Copy> Copies(const std::string& truth) {
  std::vector<Copy> out;
  for (const std::string& cell : Split(truth, ';')) {
    Copy c;
    char object[8] = {};
    if (std::sscanf(cell.c_str(), "%7[^:]:%lf,%lf,%lf,%lf", object, &c.pose.x, &c.pose.y, &c.pose.angle,
                    &c.pose.scale) == 5) {
      c.object = object;
      out.push_back(c);
    }
  }
  return out;
}

// The saved form of each object: a descriptor file's path or a data object.
struct Saved {
  std::string file;
  std::vector<uint8_t> data;
  double width = 0, height = 0;
};

bool Save(const corpus::Case& c, const std::string& object, bool toFile, Saved* saved) {
  const std::string picture = c.name() + "." + object + ".png";
  const talvix::FrameBuffer frame = c.frame(picture, 8);
  saved->width = frame.width();
  saved->height = frame.depth();
  corpus::HostRun save("kestan", toFile ? "gpu_feature_save" : "gpu_feature_save_data");
  save.ctx.setFrame(u"input frame", frame);
  save.ctx.setFlags(u"draw outputs into the picture", {false});
  save.ctx.setNumbers(u"features threshold", {0.02});  // as the module's own tests save objects
  if (toFile) {
    saved->file = corpus::BinaryDir() + "/corpus/kestan_multi/" + c.name() + "." + object + ".bff";
    std::remove(saved->file.c_str());
    save.ctx.setFlags(u"save descriptors", {true});
    save.ctx.setStrings(u"descriptors file", {talvix::ToU16(saved->file)});
  }
  if (!save().ok) return false;
  if (!toFile) saved->data = save.ctx.data(u"data object with found features");
  return true;
}

// Every found keypoint on a copy of the object (its rectangle widened by
// 3 px): right; one elsewhere: wrong; none found: none.
corpus::Verdict JudgePoints(const std::vector<TCoordinateSystem>& points, const std::vector<Copy>& copies,
                            const Saved& object, std::string* answer) {
  if (points.empty()) return corpus::Verdict::kNone;
  int off = 0;
  for (const TCoordinateSystem& p : points) {
    bool on = false;
    for (const Copy& copy : copies) {
      const double a = copy.pose.angle * M_PI / 180, dx = p.x - copy.pose.x, dy = p.y - copy.pose.y;
      on |= std::fabs(dx * std::cos(a) + dy * std::sin(a)) <= object.width * copy.pose.scale / 2 + 3 &&
            std::fabs(-dx * std::sin(a) + dy * std::cos(a)) <= object.height * copy.pose.scale / 2 + 3;
    }
    off += !on;
  }
  *answer = std::to_string(points.size()) + " points, " + std::to_string(off) + " off the copies";
  return off ? corpus::Verdict::kWrong : corpus::Verdict::kRight;
}

TEST(Corpus, KestanMulti) {
  REQUIRE_GL();
  corpus::Family family("kestan_multi");
  family.run([&](const corpus::Case& c, std::string* answer) {
    const std::string method = c.at("method");
    const bool files = method != "multi_data";
    const std::vector<std::string> search = Split(c.at("search"), ',');
    std::map<std::string, Saved> saved;
    for (const std::string& object : search) {
      if (!saved.count(object) && !Save(c, object, files, &saved[object])) return corpus::Verdict::kNone;
    }
    if (method == "keypoint_file") {
      corpus::HostRun match("kestan", "gpu_keypoint_match");
      match.ctx.setFrame(u"input frame", c.picture(8));
      match.ctx.setFlags(u"draw outputs into the picture", {false});
      match.ctx.setStrings(u"descriptors file", {talvix::ToU16(saved[search[0]].file)});
      if (!match().ok) return corpus::Verdict::kNone;
      return JudgePoints(match.ctx.coordinateSystems(u"coordinates of found points"), Copies(c.truth()),
                         saved[search[0]], answer);
    }
    const char* id = method == "file"         ? "gpu_feature_match"
                     : method == "multi_file" ? "gpu_multiple_feature_match"
                                              : "gpu_multiple_feature_match_data";
    corpus::HostRun match("kestan", id);
    match.ctx.setFrame(u"input frame", c.picture(8));
    match.ctx.setFlags(u"draw outputs into the picture", {false});
    std::vector<std::u16string> names, labels;
    std::vector<std::vector<uint8_t>> data;
    for (const std::string& object : search) {
      names.push_back(talvix::ToU16(saved[object].file));
      labels.push_back(talvix::ToU16(object));
      data.push_back(saved[object].data);
    }
    if (method == "multi_data") {
      match.ctx.setDataList(u"data object with descriptors", data);
    } else {
      match.ctx.setStrings(u"descriptors file", names);
    }
    if (method != "file") match.ctx.setStrings(u"label of object", labels);
    const talvix::RunResult r = match();
    const auto rects = match.ctx.rectangles(u"found rectangle");
    const auto matches = match.ctx.numbers(u"number of found matches");

    // Each find claims a copy of its object at its place; a find that claims
    // none is wrong. Right when every listed object found as many copies as
    // were listed for it (or as the scene holds, if fewer).
    std::vector<Copy> copies = Copies(c.truth());
    bool wrong = false;
    for (size_t i = 0; r.ok && i < search.size() && i < rects.size() && i < matches.size(); ++i) {
      if (matches[i] <= 0) continue;
      const corpus::Pose found{rects[i].cx, rects[i].cy, rects[i].angle, rects[i].width / saved[search[i]].width};
      char text[96];
      std::snprintf(text, sizeof text, "%s%s:%.1f,%.1f,%.1f,%.3f", answer->empty() ? "" : ";", search[i].c_str(),
                    found.x, found.y, found.angle, found.scale);
      *answer += text;
      bool claimed = false;
      for (Copy& copy : copies) {
        if (claimed || copy.claimed || copy.object != search[i]) continue;
        const double side = saved[search[i]].width * copy.pose.scale;
        claimed = std::hypot(found.x - copy.pose.x, found.y - copy.pose.y) <=
                      kTolerance.place + kTolerance.placeShare * side &&
                  corpus::AngleGap(found.angle, copy.pose.angle) <= kTolerance.angle &&
                  std::fabs(found.scale / copy.pose.scale - 1) <= kTolerance.scale;
        copy.claimed = claimed;
      }
      wrong |= !claimed;
    }
    if (wrong) return corpus::Verdict::kWrong;
    bool all = !copies.empty();
    for (const auto& [object, unused] : saved) {
      int listed = 0, present = 0, found = 0;
      for (const std::string& s : search) listed += s == object;
      for (const Copy& copy : copies) {
        present += copy.object == object;
        found += copy.object == object && copy.claimed;
      }
      all &= found == std::min(listed, present);
    }
    return all ? corpus::Verdict::kRight : corpus::Verdict::kNone;
  });
}

}  // namespace
