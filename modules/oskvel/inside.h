// Where a label's closed outline lies in the mark frame: each pixel of its
// box (and a rim of one pixel) is on the label, enclosed by it, or outside.
#pragma once

#include <cstdint>
#include <vector>

#include "talvix.h"

namespace oskvel {

// A closed outline holds at least one pixel clear of it per this many pixels
// of its walk (a bar 3 pixels wide holds about one per two); an edge traced
// out and back closes as a thin loop round almost none.
inline constexpr size_t kInsidePerOutline = 4;

class LabelInside {
 public:
  enum Cell : uint8_t { kEnclosed = 0, kOwn = 1, kOutside = 2 };

  // The box must hold every pixel of the label. Pixels of other labels count
  // as free (a hole's border lies inside the particle), but for those in
  // `alsoOwn`, which count as the label's.
  LabelInside(const Frame* mark, int label, int minX, int minY, int maxX, int maxY,
              const std::vector<int>& alsoOwn = {});

  // Outside for any pixel beyond the box.
  Cell At(int x, int y) const {
    const int u = x - x0_, v = y - y0_;
    if (u < 0 || v < 0 || u >= w_ || v >= h_) return kOutside;
    return static_cast<Cell>(cells_[static_cast<size_t>(v) * static_cast<size_t>(w_) + static_cast<size_t>(u)]);
  }

  // Whether at least `needed` enclosed pixels touch none of the label's own.
  bool HoldsDeepPixels(size_t needed) const;

 private:
  int x0_, y0_, w_, h_;
  std::vector<uint8_t> cells_;
};

}  // namespace oskvel
