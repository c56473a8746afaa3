// The licence plate reader on 640 x 480 scenes, a cluttered one without a
// plate and one with a seven-character plate, with one worker and with one
// per processor, beside one empty-callback region scan over the frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "modules/kelmar/plate/licence_plate.h"
#include "talvix/host.hpp"
#include "tests/kelmar/plate_scene.h"

namespace {

// The module is loaded on the first call and held in a function-local static for the rest of the
// process. A failed load is kept as well, so every later call returns the same null pointer
// without trying again.
talvix::Module* Kelmar() {
  static std::unique_ptr<talvix::Module> m = talvix::Module::load("kelmar");
  return m.get();
}

// The clutter frame is built on first use and then shared by every benchmark that asks for it, so
// building it is never timed.
const talvix::FrameBuffer& Clutter() {
  static const talvix::FrameBuffer f = kelmar_test::PlateClutter(8);
  return f;
}

// The method object driven as RunMethod drives it, with its worker count set.
void RunPlate(benchmark::State& state, const talvix::FrameBuffer& scene, int workers) {
  talvix::Module* m = Kelmar();
  if (!m) return state.SkipWithError("kelmar module not found");
  // One context is set up before the loop, and every timed call reuses it.
  talvix::RunContext ctx(*m, 6);
  ctx.setFrame(u"Input frame", scene);
  ctx.setUnnamed(u"Region");
  ctx.setFlags(u"Show results", {false});
  kelmar::CMatchLicencePlate method;
  method.setProcessorCount(workers);
  // The message buffer holds 256 characters, but Run is told 255.
  std::vector<char16_t> err(256);
  for (auto _ : state) {
    // beginRun comes first in each iteration, and the input and output lists are taken after it,
    // so each call gets the lists of its own run.
    ctx.beginRun();
    const auto in = ctx.inputList(), out = ctx.outputList();
    // DoNotOptimize keeps the result of Run alive, so the call cannot be dropped as unused.
    benchmark::DoNotOptimize(
        method.Run(frame::RunArgs{ctx.hostContext(), in.list, in.names, out.list, out.names, 255, err.data()}));
  }
}

void BM_PlateClutterOneWorker(benchmark::State& state) { RunPlate(state, Clutter(), 1); }
BENCHMARK(BM_PlateClutterOneWorker)->Unit(benchmark::kMicrosecond);

// This count matches the scene text below: "BN52Z81" has seven characters.
constexpr int kPlateCharacters = 7;

const talvix::FrameBuffer& Scene() {
  // The immediately invoked lambda draws the scene once, on first use. Later calls return the same
  // frame.
  static const talvix::FrameBuffer f = [] {
    kelmar_test::PlateScene scene;
    scene.text = u"BN52Z81";
    scene.angle = -3;
    return kelmar_test::DrawPlateScene(scene).frame;
  }();
  return f;
}

void PerCharacter(benchmark::State& state) {
  // The counter starts as iterations × 7 × 1e-6. kIsRate divides that by the elapsed seconds, and
  // kInvert turns the result over, which gives microseconds per character. For example, 1000
  // iterations in 0.7 s give 0.007 / 0.7 = 0.01, and inverted that is 100 µs per character.
  state.counters["us_per_char"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPlateCharacters * 1e-6,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlateSceneOneWorker(benchmark::State& state) {
  RunPlate(state, Scene(), 1);
  // This is called after RunPlate returns, so state.iterations() already holds the final count.
  PerCharacter(state);
}
BENCHMARK(BM_PlateSceneOneWorker)->Unit(benchmark::kMicrosecond);

void BM_PlateSceneAllWorkers(benchmark::State& state) {
  RunPlate(state, Scene(), 0);
  PerCharacter(state);
}
// Real time is reported because the calling thread's CPU time leaves out any work done on other
// threads.
BENCHMARK(BM_PlateSceneAllWorkers)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The callback does nothing, so the pass times the region scan alone.
bool Visit(void*, int, int, unsigned) { return true; }

void BM_PlateFrameScanPass(benchmark::State& state) {
  for (auto _ : state) ScanRectangularRegion(Scene().frame(), nullptr, 1, nullptr, Visit);
}
BENCHMARK(BM_PlateFrameScanPass)->Unit(benchmark::kMicrosecond);

}  // namespace
