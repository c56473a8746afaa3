#include "dm_profile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "frame/cpu_features.h"

namespace dunsel {

namespace {

void Differences(SampleSlot& s, int n) {
  const int* v = s.sampleValues.data();
  int* d = s.sampleGradient.data();
  int i = 0;
#if defined(__SSE2__)
  for (; i + 5 <= n; i += 4) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i + 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_sub_epi32(next, here));
  }
#endif
  for (; i + 1 < n; ++i) d[i] = v[i + 1] - v[i];
  if (n >= 2)
    d[n - 1] = d[n - 2];
  else if (n == 1)
    d[0] = 0;
}

// The step at i (and its two-step form with i + 1); i - 1 and i + 2 exist.
bool RisingAt(const int* d, int i) {
  return (d[i] > 15 && d[i] >= d[i - 1] && (d[i] > d[i + 1] || (d[i] > d[i - 1] && d[i] >= d[i + 1]))) ||
         (d[i] + d[i + 1] > 20 && d[i] >= d[i - 1] &&
          (d[i + 1] > d[i + 2] || (d[i] > d[i - 1] && d[i + 1] >= d[i + 2])));
}
bool FallingAt(const int* d, int i) {
  return (d[i] < -15 && d[i] <= d[i - 1] && (d[i] < d[i + 1] || (d[i] < d[i - 1] && d[i] <= d[i + 1]))) ||
         (d[i] + d[i + 1] < -20 && d[i] <= d[i - 1] &&
          (d[i + 1] < d[i + 2] || (d[i] < d[i - 1] && d[i + 1] <= d[i + 2])));
}

}  // namespace

bool CollectScanSample(void* user, int x, int y, unsigned value) {
  SampleSlot& s = *static_cast<ProfileScan*>(user)->slot;
  // Lines may be longer than the region's extent (turned or extended lines):
  // the slot grows instead of being overrun.
  if (s.count >= s.capacity()) s.Resize(s.capacity() * 2 + 64);
  s.sampleX[static_cast<size_t>(s.count)] = x;
  s.sampleY[static_cast<size_t>(s.count)] = y;
  s.sampleValues[static_cast<size_t>(s.count)] = static_cast<int>(value);
  ++s.count;
  return ScanGoesOn(s, static_cast<ProfileScan*>(user)->stop);
}

namespace {

// RisingAt (bit 0) and FallingAt (bit 1) of samples i..i+3 of d, where
// i - 1..i + 5 exist, as four bits each.
#if defined(__SSE2__)
inline void EdgesAt4(const int* d, int i, unsigned& rising, unsigned& falling) {
  const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i - 1));
  const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
  const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 1));
  const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 2));
  const __m128i two = _mm_add_epi32(here, next);
  const __m128i ones = _mm_set1_epi32(-1);
  auto ge = [&](__m128i a, __m128i b) { return _mm_xor_si128(_mm_cmplt_epi32(a, b), ones); };
  // Rising: a step above 15 or two above 20 where the differences peak.
  const __m128i upBefore = ge(here, before), strictBefore = _mm_cmpgt_epi32(here, before);
  const __m128i r1 =
      _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(here, _mm_set1_epi32(15)), upBefore),
                    _mm_or_si128(_mm_cmpgt_epi32(here, next), _mm_and_si128(strictBefore, ge(here, next))));
  const __m128i r2 =
      _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(two, _mm_set1_epi32(20)), upBefore),
                    _mm_or_si128(_mm_cmpgt_epi32(next, after), _mm_and_si128(strictBefore, ge(next, after))));
  // Falling: the same downwards.
  const __m128i downBefore = ge(before, here), strictBelow = _mm_cmplt_epi32(here, before);
  const __m128i f1 =
      _mm_and_si128(_mm_and_si128(_mm_cmplt_epi32(here, _mm_set1_epi32(-15)), downBefore),
                    _mm_or_si128(_mm_cmplt_epi32(here, next), _mm_and_si128(strictBelow, ge(next, here))));
  const __m128i f2 =
      _mm_and_si128(_mm_and_si128(_mm_cmplt_epi32(two, _mm_set1_epi32(-20)), downBefore),
                    _mm_or_si128(_mm_cmplt_epi32(next, after), _mm_and_si128(strictBelow, ge(after, next))));
  rising = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(r1, r2))));
  falling = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(f1, f2))));
}
#else
inline void EdgesAt4(const int* d, int i, unsigned& rising, unsigned& falling) {
  rising = falling = 0;
  for (int k = 0; k < 4; ++k) {
    rising |= static_cast<unsigned>(RisingAt(d, i + k)) << k;
    falling |= static_cast<unsigned>(FallingAt(d, i + k)) << k;
  }
}
#endif

}  // namespace

void MarkEdges(SampleSlot& s, int n, int minDistance) {
  if (n <= 0) return;
  Differences(s, n);
  int* m = s.barSpace.data();
  const int* d = s.sampleGradient.data();
  if (n < 4) {
    m[0] = 0;
    if (n >= 2) m[n - 1] = m[n - 2] = 0;
    return;
  }
  for (int i = 0; i < n; ++i) m[i] = 0;
  int last = -3, lastMark = 0, merged = -1;
  // The edges of i = 1..n - 3 in order; the tests of 64 samples at a time
  // find them (where the tail's would read past the differences, fewer).
  auto edge = [&](int i, bool rising) __attribute__((always_inline)) {
    const int mark = rising ? kRisingMark : kFallingMark;
    const int distance = i - last;
    if (distance >= minDistance) {
      if (distance == minDistance && lastMark == mark) {
        m[merged >= 0 ? merged : last] = 0;
        merged = (i + last) / 2;
        m[merged] = mark;
      } else {
        m[i] = mark;
        merged = -1;
      }
      last = i;
      lastMark = mark;
    } else if (std::abs(d[last]) < std::abs(d[i])) {
      m[merged >= 0 ? merged : last] = 0;
      m[i] = d[i] >= 0 ? kRisingMark : kFallingMark;
      last = i;
      lastMark = m[i];
    }
  };
  int i = 1;
  for (; i + 64 + 1 <= n - 1; i += 64) {
    uint64_t rising = 0, falling = 0;
    for (int g = 0; g < 16; ++g) {
      unsigned r, f;
      EdgesAt4(d, i + 4 * g, r, f);
      rising |= static_cast<uint64_t>(r) << (4 * g);
      falling |= static_cast<uint64_t>(f) << (4 * g);
    }
    for (uint64_t any = rising | falling; any != 0; any &= any - 1) {
      const int k = __builtin_ctzll(any);
      edge(i + k, ((rising >> k) & 1) != 0);
    }
  }
  for (; i + 5 <= n - 1; i += 4) {
    unsigned rising, falling;
    EdgesAt4(d, i, rising, falling);
    for (unsigned any = rising | falling; any != 0; any &= any - 1) {
      const int k = __builtin_ctz(any);
      edge(i + k, ((rising >> k) & 1) != 0);
    }
  }
  for (; i <= n - 3; ++i) {
    const bool rising = RisingAt(d, i);
    if (rising || FallingAt(d, i)) edge(i, rising);
  }
  m[0] = m[n - 1] = m[n - 2] = 0;
}

namespace {

// MarkEdges of L profiles side by side, one lane each, in vectors V of L
// ints; at most L profiles, minDistance 3, most >= 4.
template <class V, int L>
[[gnu::always_inline]] inline void LaneEdges(SampleSlot* const* slots, const int* counts, int lanes, int most,
                                             std::vector<int>& scratch) {
#define DM_SPLAT(v) (V{} + (v))
#define DM_PICK(mask, a, b) (((mask) & (a)) | (~(mask) & (b)))
  // The profiles' differences side by side, a position's L in one vector; a
  // lane past its profile reads 0 and has no edges.
  const size_t cells = static_cast<size_t>(most + 1) * 2 * L;
  if (scratch.size() < cells) scratch.resize(cells);
  int* d = scratch.data();
  int* m = scratch.data() + static_cast<size_t>(most + 1) * L;
  for (int l = 0; l < L; ++l) {
    const int n = l < lanes ? counts[l] : 0;
    const int* g = n > 0 ? slots[l]->sampleGradient.data() : nullptr;
    for (int i = 0; i < n; ++i) d[L * i + l] = g[i];
    for (int i = n; i < most; ++i) d[L * i + l] = 0;
  }
  std::fill(m, m + static_cast<size_t>(most) * L, 0);
  V limits;
  for (int l = 0; l < L; ++l) limits[l] = l < lanes ? counts[l] - 3 : 0;
  const V rise = DM_SPLAT(kRisingMark), fall = DM_SPLAT(kFallingMark), three = DM_SPLAT(3), none = DM_SPLAT(-1);
  // The sequence of MarkEdges in each lane. Its writes fall at i or at most
  // five samples back, or where the mark was cleared already (a merged
  // position kept past a replacement): the marks of i - 5..i are held in
  // `window` until no write can reach them.
  V last = DM_SPLAT(-3), lastMark = DM_SPLAT(0), merged = DM_SPLAT(-1), lastStep = DM_SPLAT(0);
  V window[6] = {};
  const int end = most - 3;
  for (int i = 1; i <= end; ++i) {
    V before, here, next, after;
    __builtin_memcpy(&before, d + L * (i - 1), sizeof(V));
    __builtin_memcpy(&here, d + L * i, sizeof(V));
    __builtin_memcpy(&next, d + L * (i + 1), sizeof(V));
    __builtin_memcpy(&after, d + L * (i + 2), sizeof(V));
    const V two = here + next;
    const V upBefore = here >= before, strictBefore = here > before;
    const V r1 = (here > 15) & upBefore & ((here > next) | (strictBefore & (here >= next)));
    const V r2 = (two > 20) & upBefore & ((next > after) | (strictBefore & (next >= after)));
    const V downBefore = here <= before, strictBelow = here < before;
    const V f1 = (here < -15) & downBefore & ((here < next) | (strictBelow & (here <= next)));
    const V f2 = (two < -20) & downBefore & ((next < after) | (strictBelow & (next <= after)));
    const V at = DM_SPLAT(i);
    const V active = limits >= at;
    const V rising = (r1 | r2) & active;
    const V candidate = rising | ((f1 | f2) & active);
    const V mark = DM_PICK(rising, rise, fall);
    const V sign = here >> 31;
    const V step = (here ^ sign) - sign;
    const V replaced = DM_PICK(sign, fall, rise);
    const V distance = at - last;
    const V apart = candidate & (distance >= three);
    const V merge = apart & (distance == three) & (lastMark == mark);
    const V accept = apart & ~merge;
    const V replace = candidate & ~apart & (lastStep < step);
    const V half = (at + last) >> 1;
    const V cleared = DM_PICK(merged > none, merged, last);
    const V clearing = merge | replace;
    // Unrolled, so that the window stays in registers.
#pragma GCC unroll 5
    for (int k = 0; k < 5; ++k) window[k] &= ~(clearing & (cleared == DM_SPLAT(i - 5 + k)));
    window[3] = DM_PICK(merge, mark, window[3]);
    window[5] = (accept & mark) | (replace & replaced);
    const V moved = clearing | accept;
    merged = DM_PICK(merge, half, accept | merged);
    lastMark = DM_PICK(merge | accept, mark, DM_PICK(replace, replaced, lastMark));
    last = DM_PICK(moved, at, last);
    lastStep = DM_PICK(moved, step, lastStep);
    if (i >= 5) __builtin_memcpy(m + L * (i - 5), &window[0], sizeof(V));
#pragma GCC unroll 5
    for (int k = 0; k < 5; ++k) window[k] = window[k + 1];
  }
  for (int k = 0; k < 5; ++k)
    if (end - 4 + k >= 0) __builtin_memcpy(m + L * (end - 4 + k), &window[k], sizeof(V));
  for (int l = 0; l < lanes; ++l) {
    const int n = counts[l];
    if (n <= 0) continue;
    int* marks = slots[l]->barSpace.data();
    for (int i = 0; i < n; ++i) marks[i] = m[L * i + l];
    marks[0] = 0;
    if (n >= 2) marks[n - 1] = marks[n - 2] = 0;
  }
#undef DM_SPLAT
#undef DM_PICK
}

using Lanes4 = int __attribute__((vector_size(16)));
using Lanes8 = int __attribute__((vector_size(32)));

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void LaneEdges8(SampleSlot* const* slots, const int* counts, int lanes, int most,
                                                std::vector<int>& scratch) {
  LaneEdges<Lanes8, 8>(slots, counts, lanes, most, scratch);
}
#endif

}  // namespace

void MarkEdges8(SampleSlot* const* slots, const int* counts, int lanes, int minDistance, std::vector<int>& scratch) {
  // Differences for all, as MarkEdges makes them.
  int most = 0;
  for (int l = 0; l < lanes; ++l) {
    if (counts[l] > 0) Differences(*slots[l], counts[l]);
    most = std::max(most, counts[l]);
  }
  // The window of LaneEdges holds the writes of minDistance 3.
  if (most < 4 || minDistance != 3) {
    for (int l = 0; l < lanes; ++l) MarkEdges(*slots[l], counts[l], minDistance);
    return;
  }
#if defined(__x86_64__) || defined(__i386__)
  if (frame::Cpu().avx2) {
    LaneEdges8(slots, counts, lanes, most, scratch);
    return;
  }
#endif
  for (int first = 0; first < lanes; first += 4) {
    int some = 0;
    for (int l = first; l < std::min(lanes, first + 4); ++l) some = std::max(some, counts[l]);
    if (some >= 4) {
      LaneEdges<Lanes4, 4>(slots + first, counts + first, std::min(4, lanes - first), some, scratch);
    } else {
      for (int l = first; l < std::min(lanes, first + 4); ++l) MarkEdges(*slots[l], counts[l], minDistance);
    }
  }
}

int ProfileRunLengths(SampleSlot& s, int n, bool midGrey) {
  if (n < 4) return -1;
  Differences(s, n);
  const int* d = s.sampleGradient.data();
  const int* v = s.sampleValues.data();
  int* runs = s.barSpace.data();
  // An edge crosses the middle grey of the line: a step of noise within a
  // light (or dark) run is none, and would split the run in two.
  const auto [lo, hi] = std::minmax_element(v, v + n);
  const int mid = (*lo + *hi) / 2;
  int count = 0, boundary = 0, lastPolarity = 0;
  for (int i = 1; i <= n - 3; ++i) {
    if (d[i] <= 15 && d[i] >= -15 && d[i] + d[i + 1] <= 20 && d[i] + d[i + 1] >= -20) continue;
    int polarity = RisingAt(d, i) ? 1 : FallingAt(d, i) ? -1 : 0;
    if (midGrey && polarity == 1 && !(std::min(v[i - 1], v[i]) < mid && std::max(v[i + 1], v[i + 2]) > mid))
      polarity = 0;
    if (midGrey && polarity == -1 && !(std::max(v[i - 1], v[i]) > mid && std::min(v[i + 1], v[i + 2]) < mid))
      polarity = 0;
    if (polarity == 0) continue;
    if (polarity == lastPolarity) {
      // Same polarity again: the current run reaches this edge.
      const int start = boundary - std::abs(runs[count - 1]);
      runs[count - 1] = polarity * (i - start);
    } else {
      runs[count++] = polarity * (i - boundary);
    }
    boundary = i;
    lastPolarity = polarity;
  }
  if (count == 0) return -1;
  runs[count] = -lastPolarity * (n - 2 - boundary);
  return count;
}

bool ProfileHasEdge(const SampleSlot& s, int n) {
  if (n < 4) return false;
  const int* v = s.sampleValues.data();
  for (int i = 2; i <= n - 2; ++i)
    if (std::abs(v[i] - v[i - 1]) > 15 || std::abs(v[i + 1] - v[i - 1]) > 20) return true;
  return false;
}

int FindFirstEdge(SampleSlot& s, int n, bool rising) {
  if (n < 2) return -1;
  const int* v = s.sampleValues.data();
  int* d = s.sampleGradient.data();
  const int sign = rising ? 1 : -1;
  for (int i = 0; i <= n - 2; ++i) {
    d[i] = sign * (v[i + 1] - v[i]);
    if (i < 3) continue;
    const int p = i - 1;  // one step at p, or two steps ending at p
    if (d[p] > 15 && d[p] >= d[p - 1] && (d[p] > d[i] || (d[p] > d[p - 1] && d[p] >= d[i]))) return p;
    const int q = i - 2;
    if (d[q] + d[p] > 20 && d[q] >= d[q - 1] && (d[p] > d[i] || (d[q] > d[q - 1] && d[p] >= d[i]))) return p;
  }
  return n - 2;
}

}  // namespace dunsel
