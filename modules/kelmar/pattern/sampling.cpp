/*
 * Draws a pattern's sample points at random and scores sampled values against them by normalised
 * correlation. Both draw functions seed a SampleRandom through Seed, which uses the test hook in
 * g_seedSource or else a ContentSeed hash of the rectangle. They accept drawn pixels by per-bin
 * quotas from Quotas and write the values, then per-angle offsets through StoreOffsets.
 * CorrelateSamples scores a stored row, while SumsDeviation and SumsCorrelation reach the same
 * integer numerators from running SampleSums without storing values.
 */
#include "pattern/sampling.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace kelmar {

namespace {

// Null means ContentSeed seeds the draw; being atomic, the hook may be swapped while other threads
// draw.
std::atomic<SeedSource> g_seedSource{nullptr};

constexpr float kDegToRad = static_cast<float>(0.017453292519943295);

// Adds a half away from zero, then truncates: 2.5 gives 3, -2.5 gives -3, -2.4 gives -2.
int RoundHalfAway(float v) { return static_cast<int>(v > 0 ? v + 0.5f : v - 0.5f); }

// The x and y offsets of point k at every angle.
void StoreOffsets(int32_t* offsets, int count, int k, int dx, int dy, const SampleAngles& angles) {
  // Each angle owns a block of 2 x count ints, x offsets then y offsets, so point k sits at k and
  // count + k of its block, and the pointer steps one block per angle.
  int32_t* at = offsets;
  // `to` is included, as in AngleCount: fromPlus360 350, to 10, step 5 gives angles -10, -5, 0, 5,
  // 10, which is five blocks.
  for (int a = angles.fromPlus360 - 360; a <= angles.to; a += angles.step) {
    const float r = static_cast<float>(a) * kDegToRad;
    const float c = std::cos(r), s = std::sin(r);
    // A plain rotation: at 90 degrees, dx 3 and dy 0 round to x 0 and y 3.
    at[k] = RoundHalfAway(c * static_cast<float>(dx) - s * static_cast<float>(dy));
    at[count + k] = RoundHalfAway(s * static_cast<float>(dx) + c * static_cast<float>(dy));
    at += 2 * count;
  }
}

// Fills the bin quotas; answers their total.
int Quotas(const int32_t table[32], float percent, int32_t quota[32]) {
  // Each bin truncates on its own, so 7 at 50 % gives 3. quota[i] counts down as points land in
  // bin i and can go negative once any bin is accepted.
  int total = 0;
  for (int i = 0; i < 32; ++i) {
    quota[i] = static_cast<int32_t>(static_cast<float>(table[i]) * percent / 100.0f);
    total += quota[i];
  }
  return total;
}

}  // namespace

uint32_t ContentSeed(const SampleSource& src) {
  // FNV-1a's 32-bit basis and prime. Width, height and depth go in low byte first, so the shape
  // enters the hash as well as the pixels.
  uint32_t h = 2166136261u;
  const auto mix = [&h](uint32_t byte) { h = (h ^ byte) * 16777619u; };
  for (const int v : {src.width, src.height, src.bpp}) {
    for (int k = 0; k < 4; ++k) mix(static_cast<uint32_t>(v) >> (8 * k) & 0xff);
  }
  // Only width x bytes of each row are read, never the stride's padding.
  const int bytes = src.bpp / 8;
  for (int y = 0; y < src.height; ++y) {
    const uint8_t* row =
        src.data + static_cast<ptrdiff_t>(src.y0 + y) * src.stride + static_cast<ptrdiff_t>(src.x0) * bytes;
    for (int i = 0; i < src.width * bytes; ++i) mix(row[i]);
  }
  return h;
}

void SetSeedSource(SeedSource source) { g_seedSource.store(source); }

// A draw seeded by the clock could not be repeated: one command on one picture
// must give one answer.
static uint32_t Seed(const SampleSource& src) {
  const SeedSource s = g_seedSource.load();
  return s ? s() : ContentSeed(src);
}

int32_t CountSamplePoints(const int32_t table[32], float percent) {
  // The running total is truncated after every bin, so 3.6 and then 3.6 give 3 and then int(3.6 +
  // 3) = 6, not 7.
  int32_t acc = 0;
  for (int i = 0; i < 32; ++i) {
    acc = static_cast<int32_t>(static_cast<float>(table[i]) * percent / 100.0f + static_cast<float>(acc));
  }
  return acc;
}

int SelectSamplePoints(int32_t* set, const int32_t table[32], float percent, const SampleSource& src,
                       const SampleAngles& angles, bool requireAlpha, int64_t maxDraws, int32_t* smoothValues) {
  if (!src.smooth) smoothValues = nullptr;
  if (src.bpp != 8 && src.bpp != 32) return 0;
  if (src.width <= 0 || src.height <= 0) return 0;
  int32_t quota[32];
  // quotaLeft counts points still owed to bins with quota; remaining counts every point still to
  // draw.
  int quotaLeft = Quotas(table, percent, quota);
  const int total = CountSamplePoints(table, percent);
  int remaining = total;
  SampleRandom rng;
  rng.seed(Seed(src));
  int k = 0;
  int64_t draws = 0;
  while (remaining > 0) {
    // Rejected draws count too, so maxDraws 5 stops before a sixth draw whatever passed. The k
    // points stored so far are returned.
    if (maxDraws > 0 && draws++ >= maxDraws) break;
    const int x = rng.next() % src.width;
    const int y = rng.next() % src.height;
    const uint8_t* row = src.data + static_cast<ptrdiff_t>(src.y0 + y) * src.stride;
    int v, bin;
    bool alphaOk = true;
    if (src.bpp == 8) {
      v = row[src.x0 + x];
      bin = v >> 3;
    } else {
      const uint8_t* p = row + static_cast<ptrdiff_t>(src.x0 + x) * 4;
      const int sum = p[0] + p[1] + p[2];
      // Three channels sum to 0..765, so sum / 24 falls in bins 0..31, as v >> 3 does at 8 bpp; v
      // is their truncated mean.
      bin = sum / 24;
      v = sum / 3;
      alphaOk = !requireAlpha || p[3] > 126;
    }
    // Once the quotas are spent any bin will do, so the draw always ends.
    if (!((quota[bin] > 0 || remaining < 0.1 * total || quotaLeft <= 0) && alphaOk)) continue;
    if (quota[bin] > 0) --quotaLeft;
    set[k] = v;
    if (smoothValues) {
      const uint8_t* q = src.smooth + static_cast<ptrdiff_t>(src.y0 + y) * src.stride +
                         static_cast<ptrdiff_t>(src.x0 + x) * (src.bpp / 8);
      smoothValues[k] = src.bpp == 8 ? q[0] : (q[0] + q[1] + q[2]) / 3;
    }
    // Offsets are laid out for total points even when maxDraws stops early. The centre is width /
    // 2, so x 0 in a width-5 rectangle gives -2.
    StoreOffsets(set + total, total, k, x - src.width / 2, y - src.height / 2, angles);
    ++k;
    --quota[bin];
    --remaining;
  }
  return k;
}

void SelectColorSamplePoints(int32_t* set, const int32_t red[32], const int32_t green[32], const int32_t blue[32],
                             float percent, const SampleSource& src, const SampleAngles& angles,
                             int32_t* smoothValues) {
  if (src.bpp != 8 && src.bpp != 32) return;
  if (!src.smooth) smoothValues = nullptr;
  const int32_t* tables[3] = {red, green, blue};
  int c = 0;
  for (const int32_t* t : tables) c = std::max(c, CountSamplePoints(t, percent));
  // Values form three rows of n (red, green, blue), and the offsets start at 3n.
  const int n = 3 * c;
  SampleRandom rng;
  rng.seed(Seed(src));
  // One generator runs on through all three passes, so the later passes continue its sequence.
  for (int pass = 0; pass < 3; ++pass) {
    int32_t quota[32];
    int quotaLeft = Quotas(tables[pass], percent, quota);
    int remaining = c;
    int k = pass * c;
    while (remaining > 0) {
      const int x = rng.next() % src.width;
      const int y = rng.next() % src.height;
      const uint8_t* row = src.data + static_cast<ptrdiff_t>(src.y0 + y) * src.stride;
      int rgb[3];
      int bin;
      if (src.bpp == 8) {
        rgb[0] = rgb[1] = rgb[2] = row[src.x0 + x];
        bin = rgb[0] >> 3;
      } else {
        const uint8_t* p = row + static_cast<ptrdiff_t>(src.x0 + x) * 4;
        // At 32 bpp, pixels with alpha 126 or less are skipped in every pass before any quota is
        // weighed. Byte 2 is taken as red and byte 0 as blue.
        if (p[3] <= 126) continue;
        rgb[0] = p[2];
        rgb[1] = p[1];
        rgb[2] = p[0];
        bin = rgb[pass] >> 3;
      }
      // A channel whose quotas sum to less than c would otherwise never end.
      if (!(quota[bin] > 0 || remaining < 0.1 * c || quotaLeft <= 0)) continue;
      if (quota[bin] > 0) --quotaLeft;
      // Each point stores all three channels; only its bin follows the pass's channel.
      set[k] = rgb[0];
      set[n + k] = rgb[1];
      set[2 * n + k] = rgb[2];
      if (smoothValues) {
        const ptrdiff_t at = static_cast<ptrdiff_t>(src.y0 + y) * src.stride;
        const uint8_t* q = src.smooth + at + static_cast<ptrdiff_t>(src.x0 + x) * (src.bpp / 8);
        const bool grey = src.bpp == 8;
        smoothValues[k] = grey ? q[0] : q[2];
        smoothValues[n + k] = grey ? q[0] : q[1];
        smoothValues[2 * n + k] = q[0];
      }
      StoreOffsets(set + 3 * n, n, k, x - src.width / 2, y - src.height / 2, angles);
      ++k;
      --quota[bin];
      --remaining;
    }
  }
}

float CorrelateSamples(int n, const int32_t* values, const int32_t* pattern, float deviation, float patternDeviation,
                       int mean, int patternMean, int row) {
  // Near-flat values score 0 instead of being divided by a tiny deviation.
  if (deviation < 0.5f) return 0.0f;
  const int32_t* v = values + static_cast<ptrdiff_t>(row) * n;
  uint32_t sum = 0;  // 32-bit, wrapping as the sum always has
  for (int i = 0; i < n; ++i) {
    sum += static_cast<uint32_t>((v[i] - mean) * (pattern[i] - patternMean));
  }
  // For n 3, values 1 2 3 against pattern 1 2 3, both means 2 and both deviations 1: the sum is 1
  // + 0 + 1 = 2, and 2 / (2 x 1 x 1) gives 1.
  return static_cast<float>(static_cast<int32_t>(sum)) / (static_cast<float>(n - 1) * deviation * patternDeviation);
}

float CorrelateColorSamples(int n, const int32_t* values, const int32_t* pattern, float deviation,
                            float patternDeviation, int mean, int patternMean, int row, int channel) {
  // The pointers already point at the channel's rows, so row 0 is passed on.
  return CorrelateSamples(n, values + static_cast<ptrdiff_t>(3 * row + channel) * n,
                          pattern + static_cast<ptrdiff_t>(channel) * n, deviation, patternDeviation, mean, patternMean,
                          0);
}

}  // namespace kelmar

namespace kelmar {

float SumsDeviation(const SampleSums& s, int n, int* mean) {
  // When n is zero or less, *mean is left unwritten.
  if (n <= 0) return 0.0f;
  const float m = static_cast<float>(static_cast<double>(s.sum)) / static_cast<float>(n);
  // The mean is truncated toward zero, and NaN falls back to 0.
  const int mi = std::isnan(m) ? 0 : static_cast<int>(m);
  *mean = mi;
  const uint32_t um = static_cast<uint32_t>(mi);
  // sum (v - m)^2 = sum v^2 - 2 m sum v + n m^2, all modulo 2^32.
  const uint32_t sq = s.squares - 2u * um * s.sum + static_cast<uint32_t>(n) * um * um;
  // For values 1 2 3: sum 6, squares 14, mean 2, so sq = 14 - 24 + 12 = 2, and sqrt(2 / 2) gives
  // 1.
  return static_cast<float>(
      std::sqrt(static_cast<double>(static_cast<float>(static_cast<int32_t>(sq)) / static_cast<float>(n - 1))));
}

float SumsCorrelation(const SampleSums& s, int n, int mean, float deviation, uint32_t patternSum, int patternMean,
                      float patternDeviation) {
  if (deviation < 0.5f) return 0.0f;
  const uint32_t m = static_cast<uint32_t>(mean), mp = static_cast<uint32_t>(patternMean);
  // sum (v - m)(p - mp) = sum v p - mp sum v - m sum p + n m mp, modulo 2^32.
  const uint32_t cross = s.cross - mp * s.sum - m * patternSum + static_cast<uint32_t>(n) * m * mp;
  return static_cast<float>(static_cast<int32_t>(cross)) / (static_cast<float>(n - 1) * deviation * patternDeviation);
}

}  // namespace kelmar
