#include "ocr/dust_filter.h"

#include <algorithm>
#include <climits>

namespace kelmar {

namespace {

struct Blob {
  int parent;
  int x0, y0, x1, y1;
};

int Root(std::vector<Blob>& blobs, int i) {
  while (blobs[i].parent != i) {
    blobs[i].parent = blobs[blobs[i].parent].parent;
    i = blobs[i].parent;
  }
  return i;
}

void Join(std::vector<Blob>& blobs, int a, int b) {
  a = Root(blobs, a);
  b = Root(blobs, b);
  if (a == b) return;
  if (b < a) std::swap(a, b);
  blobs[b].parent = a;
  blobs[a].x0 = std::min(blobs[a].x0, blobs[b].x0), blobs[a].x1 = std::max(blobs[a].x1, blobs[b].x1);
  blobs[a].y0 = std::min(blobs[a].y0, blobs[b].y0), blobs[a].y1 = std::max(blobs[a].y1, blobs[b].y1);
}

}  // namespace

void DropSpecks(const SpeckPlane& p, int level, bool negative, uint8_t ground, std::vector<int32_t>* labels) {
  const int width = p.width, height = p.height;
  const auto ink = [&](uint8_t v) { return negative ? v >= level : v <= level; };
  std::vector<int32_t>& label = *labels;
  label.assign(static_cast<size_t>(width) * height, -1);
  std::vector<Blob> blobs;
  // One pass labels each ink pixel from its four neighbours met before it.
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = p.rows + y * p.stride;
    int32_t* here = label.data() + static_cast<size_t>(y) * width;
    const int32_t* above = y > 0 ? here - width : nullptr;
    for (int x = 0; x < width; ++x) {
      if (!ink(row[x])) continue;
      int own = -1;
      const auto meet = [&](int32_t other) {
        if (other < 0) return;
        if (own < 0) {
          own = other;
        } else {
          Join(blobs, own, other);
        }
      };
      if (x > 0) meet(here[x - 1]);
      if (above) {
        if (x > 0) meet(above[x - 1]);
        meet(above[x]);
        if (x + 1 < width) meet(above[x + 1]);
      }
      if (own < 0) {
        own = static_cast<int>(blobs.size());
        blobs.push_back({own, x, y, x, y});
      } else {
        Blob& b = blobs[Root(blobs, own)];
        b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x), b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
      }
      here[x] = own;
    }
  }
  if (blobs.empty()) return;
  std::vector<int> sizes;
  for (int i = 0; i < static_cast<int>(blobs.size()); ++i) {
    if (Root(blobs, i) != i) continue;
    const Blob& b = blobs[i];
    sizes.push_back(std::max(b.x1 - b.x0, b.y1 - b.y0) + 1);
  }
  std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
  const int median = sizes[sizes.size() / 2];
  // A speck stands alone: no other ink within half the median size of it, and
  // it does not touch the region's edge. The dot of an i, a full stop or a
  // letter's piece the region cuts off lies beside other ink or the edge, and
  // stays.
  const int reach = std::max(1, median / 2);
  const auto alone = [&](int root) {
    const Blob& b = blobs[root];
    // Past the plane's edge lies no region.
    if (b.x0 == 0 || b.y0 == 0 || b.x1 == width - 1 || b.y1 == height - 1) return false;
    for (int y = std::max(0, b.y0 - reach); y <= std::min(height - 1, b.y1 + reach); ++y) {
      const int32_t* here = label.data() + static_cast<size_t>(y) * width;
      const uint8_t* in = p.inRegion + y * p.inStride;
      const bool nextTo = y >= b.y0 - 1 && y <= b.y1 + 1;
      for (int x = std::max(0, b.x0 - reach); x <= std::min(width - 1, b.x1 + reach); ++x) {
        if (here[x] >= 0 && Root(blobs, here[x]) != root) return false;
        if (nextTo && x >= b.x0 - 1 && x <= b.x1 + 1 && !in[x]) return false;
      }
    }
    return true;
  };
  std::vector<int8_t> drop(blobs.size(), -1);  // per root: unknown, keep, drop
  for (int y = 0; y < height; ++y) {
    uint8_t* row = p.rows + y * p.stride;
    const int32_t* here = label.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      if (here[x] < 0) continue;
      const int root = Root(blobs, here[x]);
      if (drop[root] < 0) {
        const Blob& b = blobs[root];
        drop[root] = 2 * (std::max(b.x1 - b.x0, b.y1 - b.y0) + 1) < median && alone(root);
      }
      if (drop[root]) row[x] = ground;
    }
  }
}

}  // namespace kelmar
