// The per-pixel arithmetic, blend and mask methods driven through the module's
// exported interface (host overhead included), beside a plain memcpy of the
// same frame, in ns per pixel. Frames: full HD at 32 bits and 4096 x 4096 at 8.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "talvix/host.hpp"
#include "test_frames.h"

namespace {

// One frame size. `name` becomes the suffix of each benchmark's name, `depth` is the row count and
// `bpp` is the bits per pixel of the input frame.
struct Size {
  const char* name;
  int width, depth, bpp;
};

// Only the 32-bit size also gets the paste_mask benchmark (see Register).
const Size kSizes[] = {{"1920x1080x32", 1920, 1080, 32}, {"4096x4096x8", 4096, 4096, 8}};

// The module is loaded on the first call and shared by every benchmark after that. RunCase skips a
// case when this returns null.
talvix::Module* Ilvant() {
  static std::unique_ptr<talvix::Module> m = talvix::Module::load("ilvant");
  return m.get();
}

using test_frames::Pattern;

// With kIsIterationInvariantRate the pixel count is multiplied by the iterations and divided by
// the time, and kInvert flips that into time per pixel. For example, 1 ms per iteration at 1920 x
// 1080 (2,073,600 px) reports about 0.48 ns.
void PerPixel(benchmark::State& state, const Size& s) {
  state.counters["ns_per_px"] =
      benchmark::Counter(static_cast<double>(s.width) * s.depth,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

using Setup = std::function<void(talvix::RunContext&, const Size&)>;

struct Case {
  const char* label;
  const char* id;
  Setup setup;
};

// The timed loop goes through the module's run entry, so host overhead is counted. The inputs set
// before the loop stay the same for every iteration.
void RunCase(benchmark::State& state, const Case& c, const Size& s) {
  talvix::Module* m = Ilvant();
  if (!m) {
    state.SkipWithError("ilvant module not found");
    return;
  }
  const int index = m->findMethod(std::string(c.id));
  talvix::RunContext ctx(*m, index);
  ctx.setFrame(u"Input frame", Pattern(s.width, s.depth, s.bpp, 1));
  c.setup(ctx, s);
  // One untimed run first. A case whose run fails reports an error instead of timing a failing
  // call.
  if (!ctx.run(index).ok) {
    state.SkipWithError("run failed");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(ctx.run(index).ok);
  }
  PerPixel(state, s);
}

// The baseline copies the same pattern's bytes. ClobberMemory makes sure each iteration's copy
// counts as observed, so it cannot be dropped.
void Memcpy(benchmark::State& state, const Size& s) {
  const talvix::FrameBuffer in = Pattern(s.width, s.depth, s.bpp, 1);
  std::vector<uint8_t> out(in.bytes().size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.bytes().data(), out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  PerPixel(state, s);
}

// The name and value are copied into the lambda and set as a one-element number list.
Setup Number(const char16_t* name, double v) {
  return [=](talvix::RunContext& c, const Size&) { c.setNumbers(name, {v}); };
}

// A `bpp` of 0 means the input's own depth. The last Pattern argument, 2, is different from the
// input's 1.
Setup SecondFrame(const char16_t* name, int bpp) {
  return
      [=](talvix::RunContext& c, const Size& s) { c.setFrame(name, Pattern(s.width, s.depth, bpp ? bpp : s.bpp, 2)); };
}

// A blend frame a quarter of the input's area, placed inside it.
Setup Blend(double angle, double weight) {
  // Half the width and half the depth, placed at a quarter of each, so the blend frame sits in the
  // centre. For 1920 x 1080 that is a 960 x 540 frame at (480.5, 270.5). A negative weight leaves
  // "Alpha channel" unset, which the alpha cases use.
  return [=](talvix::RunContext& c, const Size& s) {
    c.setFrame(u"Blend frame", Pattern(s.width / 2, s.depth / 2, 32, 3));
    c.setPoints(u"Offset", {{s.width / 4.0 + 0.5, s.depth / 4.0 + 0.5}});
    if (weight >= 0) c.setNumbers(u"Alpha channel", {weight});
    c.inspection().setCoordinateSystem({0, 0, angle});
  };
}

// Runs `a` before `b`, on the same context and size.
Setup Both(Setup a, Setup b) {
  return [=](talvix::RunContext& c, const Size& s) {
    a(c, s);
    b(c, s);
  };
}

// Built once. The labels keep each row apart in the results, because blend_frame and
// blend_frame_alpha each appear twice, with angle 0 and angle 30.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"simple_threshold", "simple_threshold", Number(u"Threshold", 0.5)},
      {"inverse", "inverse", [](talvix::RunContext&, const Size&) {}},
      {"add_const", "add_const", Number(u"Add value", 0.2)},
      {"mult_const", "mult_const", Number(u"Multiplier", 1.3)},
      {"add_frame", "add_frame", SecondFrame(u"Added frame", 0)},
      {"sub_frame_grey_operand", "sub_frame", SecondFrame(u"Substract frame", 8)},
      {"masking", "masking",
       Both(SecondFrame(u"Mask frame", 8),
            [](talvix::RunContext& c, const Size&) {
              c.setColors(u"Background color", {{0.1, 0.2, 0.3, 1.0}});
            })},
      {"blend_frame", "blend_frame", Blend(0, 0.6)},
      {"blend_frame_rotated", "blend_frame", Blend(30, 0.6)},
      {"blend_frame_alpha", "blend_frame_alpha", Blend(0, -1)},
      {"blend_frame_alpha_rotated", "blend_frame_alpha", Blend(30, -1)},
  };
  return cases;
}

// paste_mask needs a 32-bit input: full HD only.
const Case kPasteMask{"paste_mask", "paste_mask", SecondFrame(u"Mask frame", 8)};

// For each size this registers memcpy, every case, and paste_mask at 32 bits, under names such as
// "Arith/add_const/1920x1080x32". All are reported in milliseconds of wall time.
bool Register() {
  for (const Size& s : kSizes) {
    const std::string suffix = std::string("/") + s.name;
    benchmark::RegisterBenchmark(("Arith/memcpy" + suffix).c_str(), Memcpy, s)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (const Case& c : Cases()) {
      benchmark::RegisterBenchmark((std::string("Arith/") + c.label + suffix).c_str(), RunCase, c, s)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
    if (s.bpp == 32) {
      benchmark::RegisterBenchmark(("Arith/paste_mask" + suffix).c_str(), RunCase, kPasteMask, s)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  return true;
}

// Initialising this namespace-scope constant calls Register before main runs.
const bool kRegistered = Register();

}  // namespace
