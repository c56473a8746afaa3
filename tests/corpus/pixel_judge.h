// The verdict on an output frame against the oracle's picture drawn beside
// the case as <name>.truth.png: right when its size and depth are those
// expected and every B, G and R value lies within `tolerance` of the truth.
// Where the oracle drew <name>.care.png, its black pixels are not judged.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "corpus_runner.h"
#include "image_io.h"

namespace corpus {

inline Verdict JudgeFrame(const Case& c, const talvix::FrameBuffer* out, int bpp, std::string* answer,
                          int tolerance = 0) {
  if (!out) return Verdict::kNone;
  std::string path = c.picturePath(), error;
  path.replace(path.size() - 4, 4, ".truth.png");
  const talvix::FrameBuffer want = modhost::ReadImage(path, bpp, &error);
  if (!error.empty()) {
    *answer = error;
    return Verdict::kNone;
  }
  if (out->width() != want.width() || out->depth() != want.depth() || out->bpp() != bpp) {
    *answer = std::to_string(out->width()) + " x " + std::to_string(out->depth()) + " at " +
              std::to_string(out->bpp()) + " bpp";
    return Verdict::kWrong;
  }
  std::string carePath = c.picturePath();
  carePath.replace(carePath.size() - 4, 4, ".care.png");
  talvix::FrameBuffer care;
  if (std::filesystem::exists(carePath)) care = modhost::ReadImage(carePath, 8, &error);
  int differ = 0, most = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < want.depth(); ++y) {
    for (int x = 0; x < want.width(); ++x) {
      if (!care.empty() && care.pixel(x, y)[0] == 0) continue;
      for (int k = 0; k < std::min(bpp / 8, 3); ++k) {
        const int d = std::abs(out->pixel(x, y)[k] - want.pixel(x, y)[k]);
        if (d > tolerance && differ++ == 0) firstX = x, firstY = y;
        most = std::max(most, d);
      }
    }
  }
  *answer = std::to_string(differ) + " channel values differ, by up to " + std::to_string(most);
  if (differ > 0) *answer += ", first at column " + std::to_string(firstX) + ", memory row " + std::to_string(firstY);
  return differ == 0 ? Verdict::kRight : Verdict::kWrong;
}

}  // namespace corpus
