/*
 * Sorts each pixel of a label's box, padded by one pixel, into the label's own, outside, or
 * enclosed. Own pixels come from the mark frame, a 4-connected flood from the padded rim marks
 * outside, and what it never reaches stays enclosed; HoldsDeepPixels then counts enclosed pixels
 * clear of the outline.
 */
#include "inside.h"

#include <algorithm>

namespace oskvel {

LabelInside::LabelInside(const Frame* mark, int label, int minX, int minY, int maxX, int maxY,
                         const std::vector<int>& alsoOwn)
    : x0_(minX - 1), y0_(minY - 1), w_(std::max(maxX - minX + 3, 0)), h_(std::max(maxY - minY + 3, 0)) {
  const int fw = GetFrameWidth(mark), fh = GetFrameDepth(mark);
  const uint8_t* data = GetFrameDataAddr(const_cast<Frame*>(mark));
  // Mark-frame rows are padded to a multiple of 4 bytes: width 13 gives stride 16.
  const ptrdiff_t stride = (fw + 3) & ~3;
  // Cells beyond the frame stay enclosed here until the flood reaches them.
  cells_.assign(static_cast<size_t>(w_) * static_cast<size_t>(h_), kEnclosed);
  bool own[256] = {};
  // The table is indexed by the mark byte, so labels are masked to 0..255.
  own[label & 0xFF] = true;
  for (int l : alsoOwn) own[l & 0xFF] = true;
  for (int y = std::max(y0_, 0); y < std::min(y0_ + h_, fh); ++y) {
    const uint8_t* row = data + static_cast<ptrdiff_t>(y) * stride;
    uint8_t* out = cells_.data() + static_cast<size_t>(y - y0_) * static_cast<size_t>(w_);
    for (int x = std::max(x0_, 0); x < std::min(x0_ + w_, fw); ++x)
      if (own[row[x]]) out[x - x0_] = kOwn;
  }
  // The outside is what the rim reaches through free pixels, 4-connected: an
  // 8-connected outline closes against it.
  struct Cellxy {
    int x, y;
  };
  std::vector<Cellxy> stack;
  const auto reach = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    uint8_t& c = cells_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)];
    if (c != kEnclosed) return;
    c = kOutside;
    stack.push_back({x, y});
  };
  // The rim lies past a box that holds every own pixel, so it is all free and seeds the flood.
  for (int x = 0; x < w_; ++x) reach(x, 0), reach(x, h_ - 1);
  for (int y = 0; y < h_; ++y) reach(0, y), reach(w_ - 1, y);
  while (!stack.empty()) {
    const Cellxy q = stack.back();
    stack.pop_back();
    reach(q.x + 1, q.y), reach(q.x - 1, q.y), reach(q.x, q.y + 1), reach(q.x, q.y - 1);
  }
}

bool LabelInside::HoldsDeepPixels(size_t needed) const {
  size_t deep = 0;
  // Skipping the rim keeps the 3x3 reads inside cells_; rim cells are outside anyway.
  for (int y = 1; y < h_ - 1; ++y) {
    const uint8_t* c = cells_.data() + static_cast<size_t>(y) * static_cast<size_t>(w_);
    for (int x = 1; x < w_ - 1; ++x) {
      if (c[x] != kEnclosed) continue;
      bool touches = false;
      for (int dy = -1; dy <= 1 && !touches; ++dy)
        for (int dx = -1; dx <= 1 && !touches; ++dx) touches = c[static_cast<ptrdiff_t>(dy) * w_ + x + dx] == kOwn;
      deep += !touches;
      if (deep >= needed) return true;
    }
  }
  return deep >= needed;
}

}  // namespace oskvel
