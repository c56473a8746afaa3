// The edge test's pixel comparisons made once per run: the walks of the
// segment building read one byte a pixel instead of four pixels, and no
// pixel is compared again for another pass or another path through it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dm_location.h"
#include "frame/run_args.h"

namespace dunsel {

StepOffsets::StepOffsets(double stepX, double stepY) {
  const int steps[3] = {-1, 1, 2};
  for (int i = 0; i < 3; ++i) {
    x[i] = static_cast<int>(std::lround(steps[i] * stepX));
    y[i] = static_cast<int>(std::lround(steps[i] * stepY));
  }
}

namespace {

// One family's bits of a row. a - b <= 20 is taken as min(b, 235) + 20 >= a
// (no sum passes 255 and none that reaches it is lost), so that the row runs
// in byte lanes, sixteen pixels at a time.
using Bytes = uint8_t __attribute__((vector_size(16)));

Bytes Load(const uint8_t* p) {
  Bytes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

uint8_t Nibble(uint8_t h, uint8_t bf, uint8_t nx, uint8_t af) {
  auto plus20 = [](uint8_t v) { return static_cast<uint8_t>(std::min<int>(v, 235) + 20); };
  return static_cast<uint8_t>((plus20(h) >= nx ? kExactRising : 0) | (plus20(nx) >= h ? kExactFalling : 0) |
                              (plus20(bf) >= af ? kNearRising : 0) | (plus20(af) >= bf ? kNearFalling : 0));
}

void MissNibbles(const uint8_t* here, const uint8_t* before, const uint8_t* next, const uint8_t* after, uint8_t* out,
                 int n, int shift) {
  int x = 0;
  const Bytes cap = {235, 235, 235, 235, 235, 235, 235, 235, 235, 235, 235, 235, 235, 235, 235, 235};
  const Bytes add = cap - cap + 20;
  for (; x + 16 <= n; x += 16) {
    const Bytes h = Load(here + x), nx = Load(next + x), bf = Load(before + x), af = Load(after + x);
    auto plus20 = [&](Bytes v) { return (v < cap ? v : cap) + add; };
    // Comparisons give lanes of all ones where they hold.
    const Bytes nibble = (reinterpret_cast<Bytes>(plus20(h) >= nx) & static_cast<uint8_t>(kExactRising)) |
                         (reinterpret_cast<Bytes>(plus20(nx) >= h) & static_cast<uint8_t>(kExactFalling)) |
                         (reinterpret_cast<Bytes>(plus20(bf) >= af) & static_cast<uint8_t>(kNearRising)) |
                         (reinterpret_cast<Bytes>(plus20(af) >= bf) & static_cast<uint8_t>(kNearFalling));
    Bytes o = shift == 0 ? nibble : (Load(out + x) | (nibble << 4));
    std::memcpy(out + x, &o, sizeof o);
  }
  for (; x < n; ++x) {
    const uint8_t nibble = Nibble(here[x], before[x], next[x], after[x]);
    out[x] = static_cast<uint8_t>((shift == 0 ? 0 : out[x]) | (nibble << shift));
  }
}

}  // namespace

void BuildEdgeMisses(const Frame* frame, const std::array<ScanFamily, 2>& families, std::vector<uint8_t>& grey,
                     EdgeMissPlane& plane) {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  for (const ScanFamily& f : families) {
    if (f.maxX < f.minX) continue;
    if (x1 < x0) {
      x0 = f.minX, y0 = f.minY, x1 = f.maxX, y1 = f.maxY;
      continue;
    }
    x0 = std::min(x0, f.minX), y0 = std::min(y0, f.minY);
    x1 = std::max(x1, f.maxX), y1 = std::max(y1, f.maxY);
  }
  plane.x0 = x0;
  plane.y0 = y0;
  plane.width = x1 >= x0 ? x1 - x0 + 1 : 0;
  plane.depth = y1 >= y0 ? y1 - y0 + 1 : 0;
  if (plane.width == 0 || plane.depth == 0) return;
  plane.bits.resize(static_cast<size_t>(plane.width) * plane.depth);

  // The grey levels of the plane and two pixels around it, 0 outside the
  // frame as the reader's pixels are.
  constexpr int kMargin = 2;
  const int gw = plane.width + 2 * kMargin, gd = plane.depth + 2 * kMargin;
  grey.assign(static_cast<size_t>(gw) * gd, 0);
  const int width = GetFrameWidth(frame), depth = GetFrameDepth(frame), bpp = GetFrameBPP(frame);
  const uint8_t* data = GetFrameDataAddr(const_cast<Frame*>(frame));
  const ptrdiff_t stride = bpp == 8 ? ((width + 3) & ~3) : static_cast<ptrdiff_t>(4) * width;
  const int fx0 = std::max(0, x0 - kMargin), fx1 = std::min(width - 1, x1 + kMargin);
  const int fy0 = std::max(0, y0 - kMargin), fy1 = std::min(depth - 1, y1 + kMargin);
  if (data && (bpp == 8 || bpp == 32)) {
    for (int y = fy0; y <= fy1; ++y) {
      const uint8_t* src = data + static_cast<ptrdiff_t>(y) * stride;
      uint8_t* dst = grey.data() + static_cast<size_t>(y - y0 + kMargin) * gw + (fx0 - x0 + kMargin);
      if (bpp == 8) {
        std::memcpy(dst, src + fx0, static_cast<size_t>(fx1 - fx0 + 1));
      } else {
        for (int x = fx0; x <= fx1; ++x) {
          const uint8_t* p = src + static_cast<ptrdiff_t>(x) * 4;
          dst[x - fx0] = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3u);
        }
      }
    }
  }

  // Each family's offsets, as index steps in the grey buffer.
  ptrdiff_t delta[2][3];
  for (int d = 0; d < 2; ++d) {
    const StepOffsets o(families[static_cast<size_t>(d)].stepX, families[static_cast<size_t>(d)].stepY);
    for (int i = 0; i < 3; ++i) delta[d][i] = static_cast<ptrdiff_t>(o.y[i]) * gw + o.x[i];
  }
  frame::ForRows(plane.depth, plane.width, [&](int row) {
    const uint8_t* g = grey.data() + static_cast<size_t>(row + kMargin) * gw + kMargin;
    uint8_t* out = plane.bits.data() + static_cast<size_t>(row) * plane.width;
    const int n = plane.width;
    for (int d = 0; d < 2; ++d) {
      MissNibbles(g, g + delta[d][0], g + delta[d][1], g + delta[d][2], out, n, 4 * d);
    }
  });
}

}  // namespace dunsel
