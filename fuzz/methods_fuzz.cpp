// Any catalogue method of any module through the exports: a small frame
// and values for every input from the fuzz bytes, two runs in one instance
// (what an instance keeps between runs is fuzzed too). The GPU modules run
// on the host's headless context, in software where there is no GPU.
// VISION_FUZZ_MODULE names one module to fuzz alone; otherwise the bytes
// choose.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "talvix/host.hpp"

namespace {

std::vector<std::string> Names(const std::string& list) {
  std::vector<std::string> names;
  for (size_t at = 0; at <= list.size();) {
    const size_t comma = std::min(list.find(',', at), list.size());
    if (comma > at) names.push_back(list.substr(at, comma - at));
    at = comma + 1;
  }
  return names;
}

// The build's CPU modules in name order, then its GPU modules: the seeds'
// first choice indexes them, and a GPU module added leaves the CPU seeds'
// choices alone.
std::vector<std::unique_ptr<talvix::Module>>& Modules() {
  static std::vector<std::unique_ptr<talvix::Module>> modules;
  return modules;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
// Numbers at the edges that earlier faults came from, and ordinary ones.
constexpr double kNumbers[] = {0,      1,      -1,   0.5,          2,
                               3,      5,      10,   16,           50,
                               100,    255,    256,  1000,         65536,
                               -0.5,   1e9,    -1e9, 2147483648.0, -2147483649.0,
                               1e300,  -1e300, kInf, -kInf,        std::numeric_limits<double>::quiet_NaN(),
                               1e-300, 0.999};

double Number(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return in.ConsumeIntegralInRange(1, 300);
    case 1:
      return in.PickValueInArray(kNumbers);
    case 2:
      return in.ConsumeFloatingPointInRange(-400.0, 400.0);
    default: {
      double v = 0;
      const std::vector<uint8_t> b = in.ConsumeBytes<uint8_t>(sizeof v);
      if (!b.empty()) std::memcpy(&v, b.data(), b.size());
      return v;
    }
  }
}

// A coordinate: mostly within or near the frame, sometimes any number.
// Without bytes left: the middle of the extent.
double Coordinate(FuzzedDataProvider& in, int extent) {
  if (in.ConsumeIntegralInRange(0, 7) == 7) return Number(in);
  return extent / 2 + in.ConsumeIntegral<int16_t>() % (extent / 2 + 3) + (in.ConsumeBool() ? 0.5 : 0.0);
}

double Angle(FuzzedDataProvider& in) {
  if (in.ConsumeIntegralInRange(0, 7) == 7) return Number(in);
  return in.ConsumeIntegral<int16_t>() % 361;
}

talvix::FrameBuffer MakeFrame(FuzzedDataProvider& in, int w, int d, int bpp) {
  talvix::FrameBuffer f = talvix::FrameBuffer::make(w, d, bpp);
  // A few rectangles of levels on a background, or the bytes themselves:
  // edges and flat areas both reach the methods' inner paths.
  const int kind = in.ConsumeIntegralInRange(0, 2);
  const int bytes = bpp / 8;
  const uint8_t back = in.ConsumeIntegral<uint8_t>();
  for (int y = 0; y < d; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < bytes; ++c) f.pixel(x, y)[c] = back;
  if (kind == 0) {
    const int shapes = in.ConsumeIntegralInRange(0, 6);
    for (int s = 0; s < shapes; ++s) {
      const int x0 = in.ConsumeIntegralInRange(0, w - 1), y0 = in.ConsumeIntegralInRange(0, d - 1);
      const int x1 = in.ConsumeIntegralInRange(x0, w - 1), y1 = in.ConsumeIntegralInRange(y0, d - 1);
      const uint8_t level = in.ConsumeIntegral<uint8_t>();
      const bool ring = in.ConsumeBool();
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          if (ring && x > x0 && x < x1 && y > y0 && y < y1) continue;
          for (int c = 0; c < bytes; ++c) f.pixel(x, y)[c] = static_cast<uint8_t>(level + 37 * c);
        }
    }
  } else if (kind == 1) {
    const std::vector<uint8_t> b = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(1, 4096));
    if (!b.empty()) {
      size_t k = 0;
      for (int y = 0; y < d; ++y)
        for (int x = 0; x < w; ++x)
          for (int c = 0; c < bytes; ++c) f.pixel(x, y)[c] = b[k++ % b.size()];
    }
  } else {
    // A ramp and stripes.
    const int period = in.ConsumeIntegralInRange(2, 40);
    for (int y = 0; y < d; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < bytes; ++c) f.pixel(x, y)[c] = static_cast<uint8_t>((x / period) % 2 ? 255 - y : x + y);
  }
  return f;
}

std::u16string Text(FuzzedDataProvider& in) {
  const std::string s = in.ConsumeRandomLengthString(24);
  std::u16string t;
  for (unsigned char c : s) t += c < 0xF0 ? char16_t(c) : char16_t(0xD800 + c);  // lone surrogates too
  return t;
}

// Values for one input of the method.
void SetInput(FuzzedDataProvider& in, talvix::RunContext& ctx, const talvix::ParamInfo& p,
              const talvix::FrameBuffer& f) {
  // Bytes run out as 0: a single value, the method's frame, the first numbers.
  const int how = in.ConsumeIntegralInRange(0, 15);
  if (how == 12) return;  // unset
  if (how == 13) return ctx.setUnnamed(p.name);
  if (how == 14 && p.type != ptFrame) return ctx.setEmpty(p.name);
  const int n = how < 14 ? 1 : in.ConsumeIntegralInRange(2, 4);
  const int w = f.width(), d = f.depth();
  auto many = [&](auto make) {
    std::vector<decltype(make())> v;
    for (int i = 0; i < n; ++i) v.push_back(make());
    return v;
  };
  switch (p.type) {
    case ptFrame: {
      if (in.ConsumeIntegralInRange(0, 3) != 3) return ctx.setFrame(p.name, f);
      // Another frame: a small one, possibly of another depth.
      const int bpp = in.PickValueInArray({8, 24, 32});
      return ctx.setFrame(p.name,
                          MakeFrame(in, in.ConsumeIntegralInRange(1, 64), in.ConsumeIntegralInRange(1, 64), bpp));
    }
    case ptCoordinateSystem:
      return ctx.setCoordinateSystems(p.name, many([&] {
                                        return TCoordinateSystem{Coordinate(in, w), Coordinate(in, d), Angle(in)};
                                      }));
    case ptRectangularRegion:
      return ctx.setRegions(p.name, many([&] {
                              return TRectangularRegion{Coordinate(in, w), Coordinate(in, d), Coordinate(in, w),
                                                        Coordinate(in, d), Angle(in)};
                            }));
    case ptRectangle:
      return ctx.setRectangles(
          p.name, many([&] {
            return TRectangle{Coordinate(in, w), Coordinate(in, d), Coordinate(in, w), Coordinate(in, d), Angle(in)};
          }));
    case ptRingRegion:
      return ctx.setRingRegions(p.name, many([&] {
                                  return TRingRegion{Coordinate(in, w),     Coordinate(in, d), Coordinate(in, w / 2),
                                                     Coordinate(in, w / 2), Angle(in),         Angle(in)};
                                }));
    case ptRing:
      return ctx.setRings(p.name, many([&] {
                            return TRing{Coordinate(in, w),     Coordinate(in, d), Coordinate(in, w / 2),
                                         Coordinate(in, w / 2), Angle(in),         Angle(in)};
                          }));
    case ptPoint:
      return ctx.setPoints(p.name, many([&] { return TPoint{Coordinate(in, w), Coordinate(in, d)}; }));
    case ptLine:
      return ctx.setLines(p.name, many([&] {
                            return TLine{Coordinate(in, w), Coordinate(in, d), Coordinate(in, w), Coordinate(in, d)};
                          }));
    case ptColor:
      return ctx.setColors(p.name, many([&] {
                             auto unit = [&] {
                               return in.ConsumeIntegralInRange(0, 5) == 0 ? Number(in)
                                                                           : in.ConsumeProbability<double>();
                             };
                             return TColor{unit(), unit(), unit(), unit()};
                           }));
    case ptNumber:
      return ctx.setNumbers(p.name, many([&] { return Number(in); }));
    case ptString:
      return ctx.setStrings(p.name, many([&] { return Text(in); }));
    case ptFlag:
      return ctx.setFlags(p.name, many([&] { return in.ConsumeBool(); }));
    case ptDataObject:
      return ctx.setData(p.name, in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, 2048)));
    default:
      return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // One thread per fuzzer, the software renderer's included: the machine is
  // shared, and a run's answer does not depend on the thread count.
  setenv("OMP_NUM_THREADS", "1", 0);
  setenv("LP_NUM_THREADS", "1", 0);
  const char* only = std::getenv("VISION_FUZZ_MODULE");
  for (const char* list : {VISION_CPU_MODULES, VISION_GPU_MODULES}) {
    for (const std::string& name : Names(list)) {
      if (only && *only && only != name) continue;
      std::string error;
      auto m = talvix::Module::load(name, &error);
      if (!m) {
        std::fprintf(stderr, "methods_fuzz: cannot load %s: %s\n", name.c_str(), error.c_str());
        std::abort();
      }
      Modules().push_back(std::move(m));
    }
  }
  std::string why;
  if (!talvix::GlAvailable(&why))
    std::fprintf(stderr, "methods_fuzz: no OpenGL context (%s): the GPU methods only refuse\n", why.c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  auto& modules = Modules();
  talvix::Module& module = *modules[in.ConsumeIntegralInRange<size_t>(0, modules.size() - 1)];
  const auto& methods = module.catalogue().methods;
  if (methods.empty()) return 0;
  const talvix::MethodInfo& method = methods[in.ConsumeIntegralInRange<size_t>(0, methods.size() - 1)];

  const int w = in.ConsumeIntegralInRange(1, 320), d = in.ConsumeIntegralInRange(1, 240);
  const int bpp = in.PickValueInArray({8, 24, 32});
  const talvix::FrameBuffer frame = MakeFrame(in, w, d, bpp);

  talvix::Inspection inspection;
  inspection.setDrawingLevel(in.ConsumeIntegralInRange(0, 2));
  if (in.ConsumeIntegralInRange(0, 3) == 3)
    inspection.setCoordinateSystem({Coordinate(in, w), Coordinate(in, d), Angle(in)});
  talvix::RunContext ctx(module, method.index, &inspection);
  for (const talvix::ParamInfo& p : method.inputs) SetInput(in, ctx, p, frame);
  for (const talvix::ParamInfo& p : method.outputs)
    if (in.ConsumeIntegralInRange(0, 15) == 0) ctx.setUnnamed(p.name);

  const intptr_t handle = module.create(method.index);
  ctx.run(handle);
  // The second run sees what the first kept; some inputs change between.
  if (in.ConsumeBool() && !method.inputs.empty()) {
    const talvix::ParamInfo& p = method.inputs[in.ConsumeIntegralInRange<size_t>(0, method.inputs.size() - 1)];
    SetInput(in, ctx, p, frame);
  }
  ctx.run(handle);
  module.destroy(handle, &inspection);
  return 0;
}
