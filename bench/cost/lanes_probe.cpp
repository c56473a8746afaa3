// The Data Matrix finder's path scores counted in vector lanes, timed against
// the plain walk over the same paths. Valgrind cannot run the lanes, so their
// cost is held as a ratio of CPU times taken alternately in this process: the
// machine's load slows both alike. The lanes must score every path as the
// walk does; the probe fails where they do not.
//
//   lanes_probe PICTURE...   prints "lanes T ms, plain T ms, ratio R"
//
// Exits 77 (skipped) on a processor without the lanes' instructions, 2 on a
// usage error or an unreadable picture, 1 where the scores differ.
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "datamatrix/dm_location.h"
#include "datamatrix/dm_path_scores.h"
#include "datamatrix/dm_paths.h"
#include "frame/cpu_features.h"
#include "image_io.h"

namespace {

constexpr int kSkipped = 77;
constexpr int kRounds = 81;
constexpr double kLeastSeconds = 0.01;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// One picture's scan families and miss plane, as the finder's first pass
// over the whole frame makes them.
struct Scene {
  talvix::FrameBuffer frame;
  std::array<dunsel::ScanFamily, 2> families;
  dunsel::EdgeMissPlane misses;
  std::vector<uint8_t> grey;
  explicit Scene(talvix::FrameBuffer f) : frame(std::move(f)) {
    const int width = frame.width(), depth = frame.depth();
    const TRectangularRegion region{width * 0.5, depth * 0.5, static_cast<double>(width), static_cast<double>(depth),
                                    0};
    const dunsel::LocateContext lc{frame.frame(), &region, width, depth, false, 0.15f};
    dunsel::SampleSlot slots[2];
    for (int d = 0; d < 2; ++d) {
      slots[d].Resize(width + depth);
      dunsel::ScanEdgeMatrix(families[d], slots[d], lc, d);
    }
    dunsel::BuildEdgeMisses(frame.frame(), families, grey, misses);
  }
};

// Every gap of the scene's families laid, as the segment search lays them
// for k = 1 to 3; the scores summed into `sum` so that the lanes' and the
// walk's can be compared.
struct Layer {
  dunsel::PathShapes shapes[3];
  dunsel::LaneShapeCache laneShapes;
  dunsel::PathGap gap;
  uint64_t Lay(const Scene& s) {
    uint64_t sum = 0;
    for (int k = 1; k <= 3; ++k)
      for (int d = 0; d < 2; ++d) {
        const dunsel::ScanFamily& f = s.families[static_cast<size_t>(d)];
        if (2 * k >= f.lines) continue;
        const int window = dunsel::PathWindow(k), shift = 4 * d;
        const dunsel::MissView view(s.misses, d);
        shapes[k % 3].Reset(view.row, 2 * window + 2);
        const dunsel::MissTable tables[2] = {{dunsel::kExactFalling << shift, dunsel::kNearFalling << shift},
                                             {dunsel::kExactRising << shift, dunsel::kNearRising << shift}};
        for (int j = 0; (j + 1) * k < f.lines; ++j)
          for (int pol = 0; pol < 2; ++pol) {
            gap.Lay(f, pol, j * k, (j + 1) * k, window, tables[pol], view, shapes[k % 3], laneShapes);
            const size_t paths = gap.first.empty() ? 0 : static_cast<size_t>(gap.first.back());
            for (size_t p = 0; p < paths; ++p) sum = sum * 31 + gap.firsts[p] + 7 * gap.seconds[p];
            for (const dunsel::ScorePair r : gap.reach) sum = sum * 31 + r;
            for (const dunsel::ScorePair l : gap.leave) sum = sum * 31 + l;
          }
      }
    return sum;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: lanes_probe PICTURE...\n");
    return 2;
  }
  if (!frame::Cpu().avx512Bytes) {
    std::printf(
        "skipped: this processor has no AVX-512 byte permutes, so the Data Matrix path scores run "
        "only the plain walk, which the counted cases cover\n");
    return kSkipped;
  }
  std::vector<Scene> scenes;
  for (int i = 1; i < argc; ++i) {
    std::string error;
    talvix::FrameBuffer f = modhost::ReadImage(argv[i], 8, &error);
    if (f.empty()) {
      std::fprintf(stderr, "lanes_probe: %s: %s\n", argv[i], error.c_str());
      return 2;
    }
    scenes.emplace_back(std::move(f));
  }
  Layer layer;
  // Enough passes over the pictures for a time well above the clock's grain.
  int passes = 1;
  for (;;) {
    const double t0 = CpuSeconds();
    for (int p = 0; p < passes; ++p)
      for (const Scene& s : scenes) layer.Lay(s);
    if (CpuSeconds() - t0 >= kLeastSeconds) break;
    passes *= 2;
  }
  // Each round times both, alternating which goes first so that neither
  // always meets the caches the other left; the median of the rounds'
  // ratios stands against a round the machine's load slowed one of them in.
  std::vector<double> ratios, times[2];
  uint64_t sums[2] = {0, 0};
  for (int round = 0; round < kRounds; ++round) {
    double took[2] = {0, 0};
    for (int turn = 0; turn < 2; ++turn) {
      const int lanes = (round + turn) % 2;
      dunsel::UseLanes(lanes == 1);
      const double t0 = CpuSeconds();
      uint64_t sum = 0;
      for (int p = 0; p < passes; ++p)
        for (const Scene& s : scenes) sum += layer.Lay(s);
      took[lanes] = CpuSeconds() - t0;
      sums[lanes] = sum;
    }
    ratios.push_back(took[1] / took[0]);
    times[0].push_back(took[0]);
    times[1].push_back(took[1]);
  }
  dunsel::UseLanes(true);
  if (sums[0] != sums[1]) {
    std::fprintf(stderr, "lanes_probe: the lanes score the paths otherwise than the walk\n");
    return 1;
  }
  const auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const double lanesTime = median(times[1]), plainTime = median(times[0]);
  std::sort(ratios.begin(), ratios.end());
  std::printf("lanes %.3f ms, plain %.3f ms a pass, ratio %.4f (rounds' quartiles %.4f %.4f)\n",
              lanesTime * 1e3 / passes, plainTime * 1e3 / passes, ratios[ratios.size() / 2], ratios[ratios.size() / 4],
              ratios[3 * ratios.size() / 4]);
  return 0;
}
