/*
 * Scores a gap's paths 64 at a time in the byte lanes of AVX-512 vectors, to the same counts as
 * the one-by-one scoring. LaneShapeCache builds or reuses a LaneShapes that lays out, row by row
 * of the gap, the column offsets of each path shape's pixels. ListPaths gives every mark's paths a
 * shape byte in order. CountLanes picks each lane's bytes from every row's 128 plane bytes, counts
 * exact and near misses, packs them into u/v pairs and keeps a running least per mark.
 * LanesAvailable gates it all, and off x86 the two lane functions abort.
 */
#include "dm_path_scores_avx512.h"

#include <atomic>
#include <cmath>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "dm_paths.h"
#include "frame/cpu_features.h"

namespace dunsel {

namespace {

// Starts on; UseLanes can turn it off so that tests compare against the one-by-one counts. It is
// read and written relaxed because it orders no other memory.
std::atomic<bool> lanesOn{true};

}  // namespace

// along_ and across_ are kept before any early return, so Holds matches this entry even when Set
// returns false.
bool LaneShapes::Set(const std::vector<int>& along, int across) {
  along_ = along;
  across_ = across;
  const int shapes = static_cast<int>(along.size());
  // Row t of the gap is t rows across from the mark; a negative across indexes the same cells by
  // |qy|.
  rows = std::abs(across);
  reach = 0;
  if (shapes > kLanes || rows == 0) return false;
  const size_t cells = static_cast<size_t>(rows + 1) * kLanes;
  first.assign(cells, 0);
  second.assign(cells, 0);
  twice.assign(cells, 0);
  anyTwice.assign(static_cast<size_t>(rows + 1), 0);
  spans.assign(kLanes, 0);
  std::vector<int> met(static_cast<size_t>(rows + 1));
  for (int s = 0; s < shapes; ++s) {
    const int dx = along[static_cast<size_t>(s)], dy = across;
    const int span = PathSpan(dx, dy);
    if (span >= 128) return false;
    spans[static_cast<size_t>(s)] = static_cast<uint8_t>(span);
    std::fill(met.begin(), met.end(), 0);
    // Example: across 7 and along 8 give span floor(sqrt(113) + 0.5) = 11. Pixels 1 and 2 both
    // have qy = floor(25/22) = floor(39/22) = 1, so row 1 holds this shape twice.
    for (int k = 1; k <= span; ++k) {
      const int qx = PathStep(k, dx, span).q, qy = PathStep(k, dy, span).q;
      const int t = std::abs(qy);
      // t == 0 is a pixel after the first that is still on the mark's row (along 5, across 1: span
      // 5, pixel 1 has qy = floor(7/10) = 0), which CountLanes never reads, since it starts at row
      // 1.
      if (t == 0 || t > rows || std::abs(qx) >= 64) return false;
      const size_t cell = static_cast<size_t>(t) * kLanes + static_cast<size_t>(s);
      // A row may hold at most two pixels of a shape, since CountLanes picks only from first and
      // second.
      switch (met[static_cast<size_t>(t)]++) {
        case 0:
          first[cell] = static_cast<int8_t>(qx);
          break;
        case 1:
          second[cell] = static_cast<int8_t>(qx);
          twice[cell] = 0xff;
          anyTwice[static_cast<size_t>(t)] = 1;
          break;
        default:
          return false;
      }
      reach = std::max(reach, std::abs(qx));
    }
    // Every row needs a pixel, because CountLanes counts first[] of every row and would otherwise
    // count the zero column.
    for (int t = 1; t <= rows; ++t)
      if (met[static_cast<size_t>(t)] == 0) return false;
  }
  return 2 * reach < kRunBytes;
}

const LaneShapes* LaneShapeCache::Of(const std::vector<int>& along, int across) {
  // A frame's families make a dozen shapes of gaps or so, each setting up
  // costs more than many gaps' scores: all held, the last one's tried first.
  for (size_t k = 0, h = last_; k < held_.size(); ++k, h = h + 1 == held_.size() ? 0 : h + 1)
    if (held_[h].Holds(along, across)) {
      // Remembered so that the next lookup starts with this entry.
      last_ = h;
      return fits_[h] ? &held_[h] : nullptr;
    }
  // At most 32 entries; once that many are held, next_ walks round them, overwriting entries in
  // the order they were set.
  constexpr size_t kHeld = 32;
  if (held_.size() < kHeld) {
    held_.emplace_back();
    fits_.push_back(false);
    next_ = held_.size() - 1;
  }
  const size_t h = next_;
  next_ = (next_ + 1) % kHeld;
  last_ = h;
  // The entry is set even when the shapes don't fit, so a later lookup of the same shapes finds it
  // and returns null without setting up again.
  fits_[h] = held_[h].Set(along, across);
  return fits_[h] ? &held_[h] : nullptr;
}

bool LanesAvailable() {
  // The processor check runs once, on the first call; the switch is read on every call.
  static const bool supported = frame::Cpu().avx512Bytes;
  return supported && lanesOn.load(std::memory_order_relaxed);
}

void UseLanes(bool on) { lanesOn.store(on, std::memory_order_relaxed); }

#if defined(__x86_64__) || defined(__i386__)
// The vector headers start some results from deliberately undefined lanes,
// which the compiler then warns of.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Lets these functions use the AVX-512 byte instructions without the rest of the file being built
// for them, so they may run only where LanesAvailable() holds.
#define DM_LANES __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt")))

namespace {

// The misses of the bytes of a row's 128 at `row` that the lanes in `in`
// pick, at their start and `columns` on, added to e and n.
[[gnu::always_inline]] DM_LANES inline void AddPicked(__mmask64 in, __m512i starts, __m512i columns, __m512i lo,
                                                      __m512i hi, __m512i exactBits, __m512i nearBits, __m512i& e,
                                                      __m512i& n) {
  const __m512i one = _mm512_set1_epi8(1);
  // Each lane's index, start plus column, selects one of the 128 bytes: lo covers 0..63 and hi
  // covers 64..127.
  const __m512i bytes = _mm512_permutex2var_epi8(lo, _mm512_add_epi8(starts, columns), hi);
  // Only lanes in `in` whose byte has the bit count one. e and n are byte counters, and a lane has
  // at most span < 128 pixels.
  e = _mm512_mask_add_epi8(e, _mm512_mask_test_epi8_mask(in, bytes, exactBits), e, one);
  n = _mm512_mask_add_epi8(n, _mm512_mask_test_epi8_mask(in, bytes, nearBits), n, one);
}

}  // namespace

DM_LANES void CountLanes(const LaneShapes& g, const uint8_t* origin, ptrdiff_t step, const uint8_t* shape,
                         const uint8_t* slot, const LaneMarks& marks, int lanes, uint8_t exactBit, uint8_t nearBit,
                         const LaneScores& out) {
  // Shifting a 64-bit one by 64 is undefined, so a full run takes the all-ones mask directly.
  const __mmask64 live = lanes >= 64 ? ~__mmask64{0} : (__mmask64{1} << lanes) - 1;
  const __m512i slots = _mm512_maskz_loadu_epi8(live, slot);
  // Each lane's start is its mark's run byte, looked up by slot.
  const __m512i starts = _mm512_maskz_permutexvar_epi8(live, slots, _mm512_loadu_si512(marks.base));
  const __m512i shapes = _mm512_maskz_loadu_epi8(live, shape);
  const __m512i exactBits = _mm512_set1_epi8(static_cast<char>(exactBit));
  const __m512i nearBits = _mm512_set1_epi8(static_cast<char>(nearBit));
  __m512i e = _mm512_setzero_si512(), n = _mm512_setzero_si512();
  // A shape's columns in a row are picked from the row's table by the
  // lanes' shapes.
  const uint8_t* row = origin;
  // Row 0 holds only each path's first mark, which is scored through ownU and ownV, so counting
  // begins one step on.
  for (int t = 1; t <= g.rows; ++t) {
    row += step;
    const __m512i lo = _mm512_loadu_si512(row), hi = _mm512_loadu_si512(row + 64);
    const size_t cell = static_cast<size_t>(t) * LaneShapes::kLanes;
    // Row t's cell holds one column per shape; permuting it by the lanes' shape bytes gives each
    // lane its own shape's column.
    AddPicked(live, starts, _mm512_maskz_permutexvar_epi8(live, shapes, _mm512_loadu_si512(g.first.data() + cell)), lo,
              hi, exactBits, nearBits, e, n);
    if (g.anyTwice[static_cast<size_t>(t)]) {
      const __m512i twice = _mm512_maskz_permutexvar_epi8(live, shapes, _mm512_loadu_si512(g.twice.data() + cell));
      // Testing twice against itself selects just the lanes whose shape holds 0xff in this row.
      AddPicked(_mm512_mask_test_epi8_mask(live, twice, twice), starts,
                _mm512_maskz_permutexvar_epi8(live, shapes, _mm512_loadu_si512(g.second.data() + cell)), lo, hi,
                exactBits, nearBits, e, n);
    }
  }
  // The scores, sixteen lanes a vector, u and v in the words of a lane.
  alignas(64) uint8_t spans[64], exacts[64], nears[64], slotBytes[64];
  alignas(64) int8_t ownUs[64], ownVs[64];
  _mm512_store_si512(spans, _mm512_maskz_permutexvar_epi8(live, shapes, _mm512_loadu_si512(g.spans.data())));
  _mm512_store_si512(exacts, e);
  _mm512_store_si512(nears, n);
  _mm512_store_si512(slotBytes, slots);
  _mm512_store_si512(ownUs, _mm512_maskz_permutexvar_epi8(live, slots, _mm512_loadu_si512(marks.ownU)));
  _mm512_store_si512(ownVs, _mm512_maskz_permutexvar_epi8(live, slots, _mm512_loadu_si512(marks.ownV)));
  const int quarters = (lanes + 15) / 16;
  __m512i run[4], slotOf[4];
  const __m512i low = _mm512_set1_epi32(0xffff);
  for (int q = 0; q < quarters; ++q) {
    const __mmask16 in = static_cast<__mmask16>(live >> (16 * q));
    const __m512i span = _mm512_cvtepu8_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(spans) + q));
    // Example: span 7 with n 1 and e 3 gives u2 = 4 - 7 = -3 and v2 = 6 - 7 = -1; u1 and v1 then
    // add the mark's own bytes.
    const __m512i u2 = _mm512_sub_epi32(
        _mm512_slli_epi32(_mm512_cvtepu8_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(nears) + q)), 2), span);
    const __m512i v2 = _mm512_sub_epi32(
        _mm512_slli_epi32(_mm512_cvtepu8_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(exacts) + q)), 1), span);
    const __m512i u1 =
        _mm512_add_epi32(u2, _mm512_cvtepi8_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(ownUs) + q)));
    const __m512i v1 =
        _mm512_add_epi32(v2, _mm512_cvtepi8_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(ownVs) + q)));
    // u is masked into the low word and v shifted into the high word, as Pair packs them.
    const __m512i second = _mm512_or_si512(_mm512_and_si512(u2, low), _mm512_slli_epi32(v2, 16));
    _mm512_mask_storeu_epi32(out.firsts + 16 * q, in,
                             _mm512_or_si512(_mm512_and_si512(u1, low), _mm512_slli_epi32(v1, 16)));
    _mm512_mask_storeu_epi32(out.seconds + 16 * q, in, second);
    run[q] = second;
    slotOf[q] = _mm512_cvtepu8_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(slotBytes) + q));
  }
  // The least second of a slot's lanes so far: each step takes in the lanes
  // d before (Hillis and Steele), quarters from the last, so that the one
  // before still holds the step's start.
  const __m512i none = _mm512_set1_epi32(-1);
  for (int d = 1; d < 64; d *= 2) {
    alignas(64) int32_t order[16];
    // Indices below 16 take lane 16 + k - d of the previous quarter, and the others take lane k -
    // d of this one, a shift by d across the boundary.
    for (int k = 0; k < 16; ++k) order[k] = 16 + k - (d & 15);
    const __m512i index = _mm512_load_si512(order);
    for (int q = quarters - 1; q >= 0; --q) {
      const int from = q - d / 16;  // the quarter holding lane 16 q - d and on
      __m512i before, beforeSlot;
      if (d < 16) {
        // Before quarter 0 comes `none`, whose slot -1 equals no zero-extended slot byte, so the
        // first d lanes take in nothing.
        const __m512i prev = q > 0 ? run[q - 1] : none, prevSlot = q > 0 ? slotOf[q - 1] : none;
        before = _mm512_permutex2var_epi32(prev, index, run[q]);
        beforeSlot = _mm512_permutex2var_epi32(prevSlot, index, slotOf[q]);
      } else {
        before = from >= 0 ? run[from] : none;
        beforeSlot = from >= 0 ? slotOf[from] : none;
      }
      const __mmask16 same = _mm512_cmpeq_epi32_mask(slotOf[q], beforeSlot);
      // min_epi16 takes the least u and v separately in one step. Merging only lanes with equal
      // slots restarts the scan at each mark, since slots run in order.
      run[q] = _mm512_mask_mov_epi32(run[q], same, _mm512_min_epi16(run[q], before));
    }
  }
  for (int q = 0; q < quarters; ++q)
    _mm512_mask_storeu_epi32(out.leaves + 16 * q, static_cast<__mmask16>(live >> (16 * q)), run[q]);
}

DM_LANES size_t ListPaths(const ScanFamily::Mark* marks, size_t count, const uint64_t* bitsB, const int* indexB,
                          int window, int* toLo, int* first, uint8_t* shape) {
  alignas(64) uint8_t iota[64];
  for (int b = 0; b < 64; ++b) iota[b] = static_cast<uint8_t>(b);
  // Byte s is s, so compressing by the window's bits lists each path's other column, less c, plus
  // the window.
  const __m512i shapes = _mm512_load_si512(iota);
  size_t path = 0;
  for (size_t i = 0; i < count; ++i) {
    const int c = marks[i].col;
    // The window's columns as bits: bit s is column c - window + s.
    const uint64_t w = WindowBits(bitsB, c, window);
    const int firstColumn = w != 0 ? c - window + __builtin_ctzll(w) : c;
    const int lo = indexB[firstColumn];
    // With no marks in the window the mark gets no paths, and its first[i] equals the next mark's.
    toLo[i] = w != 0 ? lo : 0;
    first[i] = static_cast<int>(path);
    // The store writes 64 bytes from the mark's first path, which is why shape holds kLanes bytes
    // more than the paths. The next mark's store starts at the new path count and overwrites the
    // excess.
    _mm512_storeu_si512(shape + path, _mm512_maskz_compress_epi8(w, shapes));
    path += static_cast<size_t>(__builtin_popcountll(w));
  }
  return path;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#else
size_t ListPaths(const ScanFamily::Mark*, size_t, const uint64_t*, const int*, int, int*, int*, uint8_t*) {
  std::abort();  // LanesAvailable() is false here
}
void CountLanes(const LaneShapes&, const uint8_t*, ptrdiff_t, const uint8_t*, const uint8_t*, const LaneMarks&, int,
                uint8_t, uint8_t, const LaneScores&) {
  std::abort();  // LanesAvailable() is false here
}
#endif

}  // namespace dunsel
