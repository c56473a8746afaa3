// pattern_match_monochrome: a 64 x 64 pattern in a 1920 x 1080 8-bit frame,
// warm runs with "Allowed rotation" 0 and 180 (the model build, first run of
// an instance, reported apart as build_ms), beside one OpenCV matchTemplate
// (TM_CCOEFF_NORMED) of the same pattern on the same frame with the same
// number of threads.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench_scenes.h"
#include "talvix/host.hpp"

#ifdef VISION_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// These sizes must match the shared pattern scene, since the OpenCV peer copies exactly this many
// rows and columns.
constexpr int kWidth = 1920, kDepth = 1080, kSide = 64;

talvix::Module* Kelmar() {
  static std::unique_ptr<talvix::Module> m = talvix::Module::load("kelmar");
  return m.get();
}

using Frames = bench::PatternFrames;

// The frame and pattern are shared with other benchmarks through bench_scenes, so both methods
// here search the same pixels.
const Frames& Scene() { return bench::PatternScene(); }

void BM_PatternMatch(benchmark::State& state) {
  talvix::Module* m = Kelmar();
  if (!m) {
    state.SkipWithError("kelmar module not found");
    return;
  }
  // Uses method index 0 of the kelmar module.
  const intptr_t handle = m->create(0);
  talvix::RunContext ctx(*m, 0);
  ctx.setFrame(u"Input frame", Scene().frame);
  ctx.setFrame(u"Pattern frame", Scene().pattern);
  ctx.setNumbers(u"Allowed rotation", {static_cast<double>(state.range(0))});
  ctx.setNumbers(u"Maximum number of pattern occurancies", {5});
  ctx.setFlags(u"Show results", {false});
  // The first run of a fresh instance builds the model. It is timed on its own so that the loop
  // below measures only warm runs.
  const auto t0 = std::chrono::steady_clock::now();
  const talvix::RunResult first = ctx.run(handle);
  const double buildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (!first.ok) {
    state.SkipWithError(("run failed: " + talvix::ToUtf8(first.error)).c_str());
    m->destroy(handle);
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ctx.run(handle).ok);
  state.counters["build_ms"] = buildMs;
  // at(0) throws if the method reports no count. The count comes from the last warm run.
  state.counters["found"] = ctx.numbers(u"Number of found patterns").at(0);
  state.counters["threads"] = omp_get_max_threads();
  m->destroy(handle);
}
BENCHMARK(BM_PatternMatch)->Arg(0)->Arg(180)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef VISION_HAVE_OPENCV
void BM_PatternMatchPeerMatchTemplate(benchmark::State& state) {
  const Frames& s = Scene();
  cv::Mat frame(kDepth, kWidth, CV_8UC1), pattern(kSide, kSide, CV_8UC1), result;
  // Rows are copied into contiguous Mats, so any stride of the frame buffer does not matter.
  for (int y = 0; y < kDepth; ++y) std::copy_n(s.frame.row(y), kWidth, frame.ptr(y));
  for (int y = 0; y < kSide; ++y) std::copy_n(s.pattern.row(y), kSide, pattern.ptr(y));
  // Gives OpenCV the same thread count as OpenMP, so both sides run with equal threads.
  cv::setNumThreads(omp_get_max_threads());
  for (auto _ : state) {
    cv::matchTemplate(frame, pattern, result, cv::TM_CCOEFF_NORMED);
    benchmark::DoNotOptimize(result.data);
  }
  state.counters["threads"] = cv::getNumThreads();
}
BENCHMARK(BM_PatternMatchPeerMatchTemplate)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
