// Edges and runs of one Data Matrix scan-line profile held in a sample slot
// (sampleValues, sampleX, sampleY): forward differences into sampleGradient,
// edge marks or signed run lengths into barSpace.
#pragma once

#include <cstdlib>
#include <vector>

#include "method.h"

namespace dunsel {

constexpr int kRisingMark = 100, kFallingMark = -100;

// Scan callback: appends a pixel to the slot, growing it when full. A scan
// that only asks whether the line has an edge, or where its first edge of a
// polarity lies, stops as soon as the samples so far answer it: the answer
// of ProfileHasEdge or FindFirstEdge on the shorter profile is the same.
enum class ScanStop { Never, AtAnyEdge, AtFirstRising, AtFirstFalling };
struct ProfileScan {
  SampleSlot* slot;
  ScanStop stop = ScanStop::Never;
};
bool CollectScanSample(void* user, int x, int y, unsigned value);
// Whether a scan stopping at `stop` goes on past the slot's last sample.
inline bool ScanGoesOn(SampleSlot& s, ScanStop stop) {
  if (stop == ScanStop::Never) return true;
  const int k = s.count - 1;
  const int* v = s.sampleValues.data();
  if (stop == ScanStop::AtAnyEdge) {
    // The test of ProfileHasEdge at i = k - 1, whose last sample is k.
    const int i = k - 1;
    return !(i >= 2 && (std::abs(v[i] - v[i - 1]) > 15 || std::abs(v[i + 1] - v[i - 1]) > 20));
  }
  // FindFirstEdge's step i = k - 1, with its signed differences.
  if (k < 1) return true;
  int* d = s.sampleGradient.data();
  const int i = k - 1, sign = stop == ScanStop::AtFirstRising ? 1 : -1;
  d[i] = sign * (v[k] - v[i]);
  if (i < 3) return true;
  const int p = i - 1, q = i - 2;
  const bool one = d[p] > 15 && d[p] >= d[p - 1] && (d[p] > d[i] || (d[p] > d[p - 1] && d[p] >= d[i]));
  const bool two = d[q] + d[p] > 20 && d[q] >= d[q - 1] && (d[p] > d[i] || (d[q] > d[q - 1] && d[p] >= d[i]));
  return !(one || two);
}

// Edge marks of n samples: steps above 15 (or two steps above 20) at a local
// extreme of the difference, at least minDistance apart; edges exactly
// minDistance apart with one polarity merge half-way, closer ones keep the
// stronger.
void MarkEdges(SampleSlot& s, int n, int minDistance);

// MarkEdges of up to eight profiles at once, `counts` samples each, in
// vector lanes: the same marks, for less where the profiles hold edges at
// most samples (noise). `scratch` is the lanes' buffer.
void MarkEdges8(SampleSlot* const* slots, const int* counts, int lanes, int minDistance, std::vector<int>& scratch);

// Signed run lengths between edges (dark positive, light negative) into
// barSpace; the index of the last run, -1 without edge or under 4 samples.
// With midGrey, an edge has to cross the middle between the line's darkest
// and lightest sample.
int ProfileRunLengths(SampleSlot& s, int n, bool midGrey = true);

bool ProfileHasEdge(const SampleSlot& s, int n);

// Index of the first rising (or falling) edge, n - 2 when there is none, -1
// under 2 samples.
int FindFirstEdge(SampleSlot& s, int n, bool rising);

}  // namespace dunsel
