// The frame's keypoints binned by place, so that a look for keypoints near
// a place reads the few bins about it instead of the whole list (a
// checkerboard gives a hundred thousand keypoints a megapixel).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "gpu/list.h"
#include "gpu/result_elem.h"

namespace kestan {

class KeypointGrid {
 public:
  // Bins of `cell` pixels a side (at least 1) over the keypoints' extent.
  KeypointGrid(gpu::CList& keypoints, double cell) : cell_(std::max(cell, 1.0)) {
    gpu::CResultListElem* k = nullptr;
    std::vector<const gpu::KeypointRecord*> all;
    for (bool more = keypoints.GetFirst(&k); more; more = keypoints.GetNext(&k)) {
      if (!std::isfinite(k->key.x) || !std::isfinite(k->key.y)) continue;
      all.push_back(&k->key);
      minX_ = std::min(minX_, double(k->key.x));
      minY_ = std::min(minY_, double(k->key.y));
      maxX_ = std::max(maxX_, double(k->key.x));
      maxY_ = std::max(maxY_, double(k->key.y));
    }
    if (all.empty()) return;
    // Not many more bins than keypoints, however far apart they lie.
    const double most = 4.0 * static_cast<double>(all.size()) + 64.0;
    while (((maxX_ - minX_) / cell_ + 1) * ((maxY_ - minY_) / cell_ + 1) > most) cell_ *= 2;
    columns_ = static_cast<size_t>((maxX_ - minX_) / cell_) + 1;
    rows_ = static_cast<size_t>((maxY_ - minY_) / cell_) + 1;
    // Counting sort by bin: one array of records and the bins' starts.
    starts_.assign(columns_ * rows_ + 1, 0);
    for (const gpu::KeypointRecord* r : all) ++starts_[Bin(*r) + 1];
    for (size_t b = 1; b < starts_.size(); ++b) starts_[b] += starts_[b - 1];
    records_.resize(all.size());
    std::vector<size_t> next(starts_.begin(), starts_.end() - 1);
    for (const gpu::KeypointRecord* r : all) records_[next[Bin(*r)]++] = r;
  }

  // Whether `test` holds for a keypoint within `radius` of (x, y); the bins
  // are read in their order, so `test` must not depend on which comes first.
  template <typename Test>
  bool Any(double x, double y, double radius, Test test) const {
    if (records_.empty() || !(x + radius >= minX_ && x - radius <= maxX_ && y + radius >= minY_ && y - radius <= maxY_))
      return false;
    const size_t c0 = Index(x - radius, minX_, columns_), c1 = Index(x + radius, minX_, columns_);
    const size_t r0 = Index(y - radius, minY_, rows_), r1 = Index(y + radius, minY_, rows_);
    for (size_t r = r0; r <= r1; ++r) {
      for (size_t b = r * columns_ + c0, end = r * columns_ + c1; b <= end; ++b) {
        for (size_t i = starts_[b]; i < starts_[b + 1]; ++i) {
          const gpu::KeypointRecord& q = *records_[i];
          if (std::hypot(q.x - x, q.y - y) <= radius && test(q)) return true;
        }
      }
    }
    return false;
  }

 private:
  size_t Index(double v, double low, size_t count) const {
    const double i = std::floor((v - low) / cell_);
    return i <= 0 ? 0 : i >= double(count - 1) ? count - 1 : static_cast<size_t>(i);
  }
  size_t Bin(const gpu::KeypointRecord& r) const {
    return Index(r.y, minY_, rows_) * columns_ + Index(r.x, minX_, columns_);
  }

  double cell_;
  double minX_ = HUGE_VAL, minY_ = HUGE_VAL, maxX_ = -HUGE_VAL, maxY_ = -HUGE_VAL;
  size_t columns_ = 0, rows_ = 0;
  std::vector<size_t> starts_;
  std::vector<const gpu::KeypointRecord*> records_;
};

}  // namespace kestan
