// The finder's edge marks and segment triples against plain references that
// do what the finder once did step by step: mark a profile's edges sample by
// sample, and walk the path of every triple of marks pixel by pixel. The
// finder gets the same marks and the same triples, in the same order, from
// its edge tests of many samples at once and its paths counted once each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "datamatrix/dm_location.h"
#include "datamatrix/dm_path_scores_avx512.h"
#include "datamatrix/dm_profile.h"
#include "datamatrix/reader2d.h"
#include "datamatrix_render.h"

namespace {

using dunsel::EdgeMissPlane;
using dunsel::LegSegment;
using dunsel::SampleSlot;
using dunsel::ScanFamily;
using Mark = ScanFamily::Mark;

// MarkEdges one sample at a time.
std::vector<int> ReferenceMarks(const std::vector<int>& v, int minDistance) {
  const int n = static_cast<int>(v.size());
  std::vector<int> d(v.size()), m(v.size(), 0);
  // Each entry is the forward difference of neighbouring samples, so d[i] > 0 means the profile
  // climbs from i to i + 1.
  for (int i = 0; i + 1 < n; ++i) d[i] = v[i + 1] - v[i];
  // The last difference repeats the one before it, because the tests below read up to d[i + 2]
  // with i at most n - 3, which is d[n - 1].
  if (n >= 2) d[n - 1] = d[n - 2];
  // Profiles shorter than four samples get no marks at all; for n = 3 the result is three zeros.
  if (n < 4) return m;
  // A sample rises on a single step above 15 that peaks there, or on a two-sample step summing
  // above 20 whose pair peaks there; on a plateau of equal differences only its first index
  // passes, as it alone is strictly above the one before.
  auto rising = [&](int i) {
    return (d[i] > 15 && d[i] >= d[i - 1] && (d[i] > d[i + 1] || (d[i] > d[i - 1] && d[i] >= d[i + 1]))) ||
           (d[i] + d[i + 1] > 20 && d[i] >= d[i - 1] &&
            (d[i + 1] > d[i + 2] || (d[i] > d[i - 1] && d[i + 1] >= d[i + 2])));
  };
  // The mirror of rising, with every sign and comparison turned round, so falling steps below -15
  // or pairs below -20 are marked.
  auto falling = [&](int i) {
    return (d[i] < -15 && d[i] <= d[i - 1] && (d[i] < d[i + 1] || (d[i] < d[i - 1] && d[i] <= d[i + 1]))) ||
           (d[i] + d[i + 1] < -20 && d[i] <= d[i - 1] &&
            (d[i + 1] < d[i + 2] || (d[i] < d[i - 1] && d[i + 1] <= d[i + 2])));
  };
  // last starts at -3 so that, with the distance of 3 used here, the first edge always opens a new
  // mark; merged holds the midpoint mark of the latest merge, or -1 when there is none.
  int last = -3, lastMark = 0, merged = -1;
  for (int i = 1; i <= n - 3; ++i) {
    const bool up = rising(i);
    if (!up && !falling(i)) continue;
    const int mark = up ? dunsel::kRisingMark : dunsel::kFallingMark;
    // An edge at least minDistance from the last starts a mark of its own, unless it lies exactly
    // minDistance away with the same polarity.
    if (i - last >= minDistance) {
      // Such a pair merges at its midpoint: last 10 and i 13 clear the mark at 10 and set one at
      // 11; after an earlier merge, that merged mark is the one cleared.
      if (i - last == minDistance && lastMark == mark) {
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
      m[i] = d[i] >= 0 ? dunsel::kRisingMark : dunsel::kFallingMark;
      last = i;
      lastMark = m[i];
    }
  }
  // The first and last two samples never keep a mark, whatever the loop set there.
  m[0] = m[n - 1] = m[n - 2] = 0;
  return m;
}

// Noise of any contrast, steps, ramps and plateaus, of any length.
std::vector<int> RandomProfile(std::mt19937& rng, int& kind) {
  // Lengths run from 1 to 200, so the profiles too short to mark are tested as well.
  const int n = 1 + static_cast<int>(rng() % 200);
  kind = static_cast<int>(rng() % 4);
  const int contrast = 1 + static_cast<int>(rng() % 255);
  std::vector<int> v(static_cast<size_t>(n));
  int level = static_cast<int>(rng() % 256);
  for (int& x : v) {
    // Kind 0 is noise within the contrast, kind 1 jumps to a new level about one sample in three,
    // kind 2 walks by at most 20 per sample, and kind 3 picks 0, 255 or 128.
    if (kind == 0) level = static_cast<int>(rng() % (contrast + 1));
    if (kind == 1 && rng() % 3 == 0) level = static_cast<int>(rng() % 256);
    if (kind == 2) level = std::clamp(level + static_cast<int>(rng() % 41) - 20, 0, 255);
    if (kind == 3) level = rng() % 2 ? 0 : (rng() % 4 ? 255 : 128);
    x = level;
  }
  return v;
}

TEST(DataMatrixTriples, EdgeMarksOfRandomProfiles) {
  // A fixed seed makes every failing profile repeat with the same run number.
  std::mt19937 rng(11);
  for (int run = 0; run < 3000; ++run) {
    int kind;
    const std::vector<int> v = RandomProfile(rng, kind);
    const int n = static_cast<int>(v.size());
    SampleSlot s;
    s.Resize(n);
    std::copy(v.begin(), v.end(), s.sampleValues.begin());
    // Only the first n entries of barSpace are compared, since Resize may leave room beyond them.
    dunsel::MarkEdges(s, n, 3);
    ASSERT_EQ(std::vector<int>(s.barSpace.begin(), s.barSpace.begin() + n), ReferenceMarks(v, 3))
        << "profile " << run << " of kind " << kind;
  }
  // Up to eight profiles at once, in vector lanes.
  std::vector<int> scratch;
  for (int run = 0; run < 500; ++run) {
    // Between one and eight profiles of unequal lengths share a call, so lanes that end early are
    // covered; scratch is reused across batches.
    const int lanes = 1 + static_cast<int>(rng() % 8);
    std::vector<std::vector<int>> profiles;
    SampleSlot slots[8];
    SampleSlot* pointers[8];
    int counts[8];
    for (int l = 0; l < lanes; ++l) {
      int kind;
      profiles.push_back(RandomProfile(rng, kind));
      counts[l] = static_cast<int>(profiles.back().size());
      slots[l].Resize(counts[l]);
      std::copy(profiles.back().begin(), profiles.back().end(), slots[l].sampleValues.begin());
      pointers[l] = &slots[l];
    }
    dunsel::MarkEdges8(pointers, counts, lanes, 3, scratch);
    for (int l = 0; l < lanes; ++l)
      ASSERT_EQ(std::vector<int>(slots[l].barSpace.begin(), slots[l].barSpace.begin() + counts[l]),
                ReferenceMarks(profiles[static_cast<size_t>(l)], 3))
          << "batch " << run << ", profile " << l;
  }
}

// d equals minus the squared cross product, so the test asks whether the squared sine of the angle
// between the two vectors is below one half, with both vectors lying within 45 degrees of one
// line.
bool StraightWide(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  // For (1, 1) and (-1, -1), a2 = b2 = 2 and dot = -2, so d = 0 and 4 > 0 holds; for (1, 0) and
  // (0, 1), 1 > 2 fails.
  const int64_t a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, dot = ax * bx + ay * by;
  const int64_t d = dot * dot - a2 * b2;
  return a2 * b2 > 2 * (d < 0 ? -d : d);
}

// FindLegTriples walking every triple's path: pixel i of the path from a to
// b lies at floor(a + i / span * (b - a) + 0.5) as the reals round it; the
// path p -> q -> r counts its pixels once each, q among them.
void ReferenceTriples(const ScanFamily& f, int direction, int k, const EdgeMissPlane& misses,
                      std::vector<LegSegment>& segments, std::vector<int>& starts) {
  segments.clear();
  starts.clear();
  // A middle line needs lines k before and k after it; without any, both outputs stay empty, with
  // no closing start.
  if (2 * k >= f.lines) return;
  // Direction 1 moves its miss bits four places up, so each family reads its own bits in the
  // shared plane; r and p may lie at most 8k columns from q.
  const int shift = 4 * direction, window = 8 * k;
  // Each middle line records where its triples begin, and the push after the loop closes the last
  // range, so the triples of middle j are segments[starts[j]] up to starts[j + 1].
  for (int q = k; q + k < f.lines; q += k) {
    starts.push_back(static_cast<int>(segments.size()));
    std::vector<std::pair<Mark, int>> middles;
    for (int pol = 0; pol < 2; ++pol)
      for (const Mark& m : f.byPolarity[pol][static_cast<size_t>(q)]) middles.push_back({m, pol});
    // Middle marks of both polarities are visited in column order, which fixes the order the
    // finder must reproduce.
    std::sort(middles.begin(), middles.end(), [](auto& a, auto& b) { return a.first.col < b.first.col; });
    // The line offsets to r and p are the same for every mark on line q, so they are computed once
    // per middle line.
    const int64_t ay = f.lineCoord[static_cast<size_t>(q)] - f.lineCoord[static_cast<size_t>(q + k)];
    const int64_t by = f.lineCoord[static_cast<size_t>(q)] - f.lineCoord[static_cast<size_t>(q - k)];
    for (const auto& [mq, pol] : middles) {
      // Middle marks at column 0 or below never form a triple.
      if (mq.col < 1) continue;
      const int exactBit = (pol ? dunsel::kExactRising : dunsel::kExactFalling) << shift;
      const int nearBit = (pol ? dunsel::kNearRising : dunsel::kNearFalling) << shift;
      for (const Mark& mr : f.byPolarity[pol][static_cast<size_t>(q + k)]) {
        if (std::abs(mr.col - mq.col) > window) continue;
        for (const Mark& mp : f.byPolarity[pol][static_cast<size_t>(q - k)]) {
          if (std::abs(mp.col - mq.col) > window || !StraightWide(mq.col - mr.col, ay, mq.col - mp.col, by)) continue;
          int exact = 0, near = 0, samples = 0;
          auto walk = [&](const Mark& a, const Mark& b, int from) {
            const int dx = b.x - a.x, dy = b.y - a.y;
            // The span is the rounded length of the leg, and at least 1, so a zero-length leg
            // still samples its end pixel.
            const int span = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)) + 0.5));
            for (int i = from; i <= span; ++i, ++samples) {
              const double t = static_cast<double>(i) / span;
              const int bits = misses.at(static_cast<int>(std::floor(a.x + t * dx + 0.5)),
                                         static_cast<int>(std::floor(a.y + t * dy + 0.5)));
              exact += (bits & exactBit) != 0;
              near += (bits & nearBit) != 0;
            }
          };
          walk(mp, mq, 0);
          // The second leg starts at pixel 1, so q, already counted as the end of the first leg,
          // is counted only once.
          walk(mq, mr, 1);
          // A triple survives when at most half of its pixels carry the exact bit and at most a
          // quarter carry the near bit; with 11 pixels that allows 5 and 2.
          if (exact <= samples / 2 && near <= samples / 4)
            segments.push_back(LegSegment{mp.x, mq.x, mr.x, mp.y, mq.y, mr.y, pol == 1, true});
        }
      }
    }
  }
  starts.push_back(static_cast<int>(segments.size()));
}

// The comparison lists coordinates and risingFirst only, leaving out the last field of each
// segment.
std::vector<std::tuple<int, int, int, int, int, int, bool>> Listed(const std::vector<LegSegment>& s) {
  std::vector<std::tuple<int, int, int, int, int, int, bool>> out;
  for (const LegSegment& a : s) out.emplace_back(a.x0, a.x1, a.x2, a.y0, a.y1, a.y2, a.risingFirst);
  return out;
}

TEST(DataMatrixTriples, EveryPathCountedOnceGivesTheWalkedTriples) {
  struct Frame {
    const char* what;
    talvix::FrameBuffer frame;
    double regionAngle;  // a turned region scans neither rows nor columns
  };
  std::vector<Frame> frames;
  std::mt19937 rng(5);
  auto texture = [&](int width, int depth, auto grey) {
    talvix::FrameBuffer f = talvix::FrameBuffer::make(width, depth, 8);
    for (int y = 0; y < depth; ++y)
      for (int x = 0; x < width; ++x) f.pixel(x, y)[0] = static_cast<uint8_t>(grey(x, y));
    return f;
  };
  // The textures range from dense noise to regular and slanted patterns, each built with its own
  // seeded or fixed grey function.
  frames.push_back({"grey noise", texture(240, 180, [&](int, int) { return rng() & 255; }), 0});
  frames.push_back({"noise of 0 and 255", texture(200, 150, [&](int, int) { return rng() & 1 ? 255 : 0; }), 0});
  frames.push_back({"1-px checkerboard", texture(200, 150, [](int x, int y) { return (x + y) % 2 ? 255 : 0; }), 0});
  frames.push_back(
      {"3-px checkerboard", texture(240, 180, [](int x, int y) { return (x / 3 + y / 3) % 2 ? 230 : 20; }), 0});
  frames.push_back({"5-px checkerboard aslant",
                    texture(240, 180,
                            [](int x, int y) {
                              const double u = x * 0.866 + y * 0.5, v = y * 0.866 - x * 0.5;
                              return (static_cast<int>(std::floor(u / 5)) + static_cast<int>(std::floor(v / 5))) % 2
                                         ? 220
                                         : 30;
                            }),
                    0});
  // Pixels 300 and more from the origin round half-way points up however
  // the reals err (a different counting).
  frames.push_back({"grey noise, far from the origin", texture(480, 400, [&](int, int) { return rng() & 255; }), 0});
  frames.push_back({"grey noise in a turned region", texture(240, 180, [&](int, int) { return rng() & 255; }), 30});
  // Long straight edges make triples by the thousand, many a pixel or two
  // from failing.
  frames.push_back({"stripes aslant with noise",
                    texture(240, 180,
                            [&](int x, int y) {
                              const double u = x * 0.966 + y * 0.259;
                              const int stripe = static_cast<int>(std::floor(u / 7)) % 2 ? 200 : 50;
                              return std::clamp(stripe + static_cast<int>(rng() % 61) - 30, 0, 255);
                            }),
                    0});
  // One symbol of size 10, rendered at 6-pixel modules and turned 20 degrees, serves both noisy
  // frames below.
  const dunsel_test::DmMatrix m = dunsel_test::ZintDataMatrix("Triples", dunsel_test::DmOptions{.size = 10});
  dunsel_test::DmRender r;
  r.width = r.depth = 320;
  r.module = 6;
  r.angle = 20;
  r.noise = 30;
  frames.push_back({"a turned symbol on noise", dunsel_test::RenderDataMatrix(m, r), 0});
  frames.push_back({"a turned symbol in a turned region", dunsel_test::RenderDataMatrix(m, r), 25});
  // Few marks: the vertical family's bits stay beside the horizontal's.
  r.noise = 0;
  r.width = 640;
  r.depth = 480;
  r.module = 3;
  frames.push_back({"a turned symbol on a plain ground", dunsel_test::RenderDataMatrix(m, r), 0});

  size_t total = 0;
  for (Frame& c : frames) {
    SCOPED_TRACE(c.what);
    const int width = c.frame.width(), depth = c.frame.depth();
    // A turned region is centred and shrunk to 0.8 by 0.7 of the frame; an unturned one covers it
    // all.
    TRectangularRegion region{width * 0.5, depth * 0.5, width * (c.regionAngle ? 0.8 : 1.0),
                              depth * (c.regionAngle ? 0.7 : 1.0), c.regionAngle};
    const dunsel::LocateContext lc{c.frame.frame(), &region, width, depth, false, 0.15f};
    std::array<ScanFamily, 2> families;
    SampleSlot slots[2];
    for (int d = 0; d < 2; ++d) {
      // Each family scans into its own slot, sized to width plus depth.
      slots[d].Resize(width + depth);
      dunsel::ScanEdgeMatrix(families[d], slots[d], lc, d);
    }
    EdgeMissPlane misses;
    std::vector<uint8_t> grey;
    // The miss plane is built once from both families, before any triples are sought, and is
    // shared by every k and direction.
    dunsel::BuildEdgeMisses(c.frame.frame(), families, grey, misses);
    for (int k = 1; k <= 3; ++k)
      for (int d = 0; d < 2; ++d) {
        std::vector<LegSegment> want;
        std::vector<int> wantStarts;
        ReferenceTriples(families[d], d, k, misses, want, wantStarts);
        // Paths counted in lanes where the processor has them, and one by one.
        for (const bool lanes : {true, false}) {
          dunsel::UseLanes(lanes);
          const bool found = dunsel::FindLegTriples(families[d], d, k, misses);
          const std::string where = "k " + std::to_string(k) + ", family " + std::to_string(d) +
                                    (lanes && dunsel::LanesAvailable() ? ", in lanes" : "");
          // The finder reports success exactly when the reference finds at least one triple.
          EXPECT_EQ(found, !want.empty()) << where;
          EXPECT_EQ(Listed(families[d].segments), Listed(want)) << where;
          EXPECT_EQ(families[d].tripleStart, wantStarts) << where;
        }
        // Lanes are switched back on so the next family and k start from the same setting.
        dunsel::UseLanes(true);
        total += want.size();
      }
  }
  // The frames make triples by the thousand, not none.
  EXPECT_GT(total, 1000u);
}

}  // namespace
