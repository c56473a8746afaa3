/*
 * Reads a pattern's pixels as grey levels, gathers their histogram, mean and spread, turns them
 * into a 0..1 image for the passes, and draws sample points whose grey levels follow the
 * histogram. SelectPatternSamplePoints takes its quotas from the histogram that
 * ComputePatternStats fills, so the stats come first. Both read pixels through
 * PatternPixels::Grey, which also flags a transparent pixel. Every reader here takes rows padded
 * to a multiple of four bytes.
 */
#include "sampling.h"

#include <algorithm>

#include "coarse.h"

namespace nesbar {

bool PatternPixels::Grey(int x, int y, int* grey) const {
  // Rows are padded to whole 32-bit words: a width of 5 at 24 bpp gives (120 + 31) / 32 = 4 words,
  // a stride of 16 bytes rather than 15.
  const size_t stride = static_cast<size_t>((width * bpp + 31) / 32) * 4;
  const uint8_t* p = pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * (bpp / 8);
  if (bpp == 8) {
    *grey = p[0];
    return true;
  }
  *grey = (p[0] + p[1] + p[2]) / 3;
  // Only a 32-bit pixel has alpha, and below 128 it counts as transparent; the grey is still
  // written.
  return bpp != 32 || p[3] >= 128;
}

PatternStats ComputePatternStats(const PatternPixels& p) {
  PatternStats s;
  const int64_t count = static_cast<int64_t>(p.width) * p.height;
  // An empty or null pattern returns zeroed stats, which also keeps the division by count below
  // from dividing by zero.
  if (count <= 0 || !p.pixels) return s;
  double sum = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      int g = 0;
      if (!p.Grey(x, y, &g)) continue;
      ++s.histogram[g];
      sum += g / 255.0;
    }
  }
  s.mean = static_cast<float>(sum / count);
  double sq = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      int g = 0;
      p.Grey(x, y, &g);
      // sumSq is the sum of squared deviations, not divided by count; Grey's result is not checked
      // here, so every pixel adds to it.
      sq += (g / 255.0 - s.mean) * (g / 255.0 - s.mean);
    }
  }
  s.sumSq = static_cast<float>(sq);
  return s;
}

PatternImage GreyImage(const PatternPixels& p, bool transparency) {
  PatternImage im;
  if (p.width <= 0 || p.height <= 0 || !p.pixels) return im;
  im.width = p.width;
  im.height = p.height;
  im.value.resize(static_cast<size_t>(p.width) * p.height);
  const size_t stride = static_cast<size_t>((p.width * p.bpp + 31) / 32) * 4;
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* row = p.pixels + static_cast<size_t>(y) * stride;
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* q = row + static_cast<size_t>(x) * (p.bpp / 8);
      // Dividing B + G + R by 765 maps it straight to 0..1, without the integer truncation that
      // Grey applies.
      float g = p.bpp == 8 ? q[0] / 255.0f : (q[0] + q[1] + q[2]) / 765.0f;
      // -1 marks a transparent pixel, which GreyCorrelation then leaves out.
      if (transparency && p.bpp == 32 && q[3] < 128) g = -1;
      im.value[static_cast<size_t>(y) * p.width + x] = g;
    }
  }
  return im;
}

SamplePoints SelectPatternSamplePoints(const PatternPixels& p, const PatternStats& s, int target, int maximum) {
  SamplePoints out;
  const int64_t pixels = static_cast<int64_t>(p.width) * p.height;
  if (pixels <= 0 || !p.pixels) return out;
  // Neighbouring grey levels share a quota until together they earn a point.
  // Level by level, a pattern whose detail is spread thin over many levels (a
  // camera's) gives those levels nothing, and all its points fall on flat
  // ground; a quota of one on a single thin level is met only if the draw
  // happens on its few pixels before the misses end it.
  uint16_t pool[256];
  // Each pool's quota is the number of points its grey levels earn together, and the last pool may
  // stay at 0.
  std::vector<int64_t> quota(1, 0);
  int64_t before = 0, earned = 0;
  for (int g = 0; g < 256; ++g) {
    before += s.histogram[g];
    // upto is the number of points earned by all levels up to g: with target 100 over 10000
    // pixels, every 100 pixels of running count earns one more point.
    const int64_t upto = before * target / pixels;
    // Each level joins the open pool. Once the pool's levels earn a point, the pool closes with
    // that quota and a fresh empty one opens.
    pool[g] = static_cast<uint16_t>(quota.size() - 1);
    if (upto > earned) {
      quota.back() = upto - earned;
      earned = upto;
      quota.push_back(0);
    }
  }
  std::vector<uint8_t> used(static_cast<size_t>(pixels), 0);
  // Seeded only by the width, so two patterns of the same width draw the same sequence of
  // positions.
  Random rng(static_cast<uint32_t>(p.width / 2));
  double sum = 0;
  int misses = 0;
  // Stops at maximum points, or after 51 drawn pixels in a row whose pool was already full.
  while (out.count < maximum && out.count <= pixels && misses <= 50) {
    int x = 0, y = 0, grey = 0, redraws = 0;
    bool found = false;
    // Up to 1000 redraws look for an unused, opaque pixel, and the sampling ends if none turns up.
    while (redraws < 1000) {
      x = static_cast<int>(rng.Next() % static_cast<uint32_t>(p.width));
      y = static_cast<int>(rng.Next() % static_cast<uint32_t>(p.height));
      if (!used[static_cast<size_t>(y) * p.width + x] && p.Grey(x, y, &grey)) {
        found = true;
        break;
      }
      ++redraws;
    }
    if (!found) break;
    // The pixel is marked used whether or not its pool takes it, so a miss is never drawn again.
    used[static_cast<size_t>(y) * p.width + x] = 1;
    if (quota[pool[grey]] > 0) {
      --quota[pool[grey]];
      out.xyz.insert(out.xyz.end(), {static_cast<float>(x), static_cast<float>(y), 0.0f});
      ++out.count;
      sum += grey / 255.0;
      misses = 0;
    } else {
      ++misses;
    }
  }
  if (out.count > 0) {
    out.mean = static_cast<float>(sum / out.count);
    double sq = 0;
    for (int i = 0; i < out.count; ++i) {
      int g = 0;
      // Coordinates were stored from ints, so the cast gets back the exact pixel.
      p.Grey(static_cast<int>(out.xyz[3 * i]), static_cast<int>(out.xyz[3 * i + 1]), &g);
      sq += (g / 255.0 - out.mean) * (g / 255.0 - out.mean);
    }
    out.sumSq = static_cast<float>(sq);
  }
  return out;
}

int PatternMargin(int width, int height) {
  int m = std::min(width / 10, height / 10);
  if (m == 0) m = std::min(width / 4, height / 4);
  return m == 0 ? 2 : m;
}

}  // namespace nesbar
