// velkon's inscribed and enclosing circles through the exports (upload,
// render, read-back and pick) on frames with one disc, up to full HD, beside
// OpenCV's distanceTransform with minMaxLoc and, from the object's contour,
// minEnclosingCircle, in the same run. llvmpipe renders on the CPU.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "talvix/host.hpp"

#ifdef VISION_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

talvix::Module* Velkon() {
  static std::unique_ptr<talvix::Module> m = talvix::Module::load("velkon");
  return m.get();
}

// A disc of a third of the shorter side in the middle of a w x h frame.
talvix::FrameBuffer Disc(int w, int h) {
  talvix::FrameBuffer f = talvix::FrameBuffer::make(w, h, 8, 0);
  const int cx = w / 2, cy = h / 2, r = std::min(w, h) / 3;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) *f.pixel(x, y) = 255;
  return f;
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({256, 256})->Args({1024, 1024})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
}

void BM_Velkon(benchmark::State& state, const char* id) {
  talvix::Module* m = Velkon();
  if (!m) return state.SkipWithError("velkon module not found");
  const int index = m->findMethod(std::string(id));
  talvix::RunContext ctx(*m, index);
  ctx.setFrame(u"input frame", Disc(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
  ctx.setFlags(u"draw outputs into the picture", {false});
  const intptr_t handle = m->create(index);
  for (auto _ : state) {
    if (!ctx.run(handle).ok) {
      state.SkipWithError("run failed");
      break;
    }
  }
  m->destroy(handle);
}

BENCHMARK_CAPTURE(BM_Velkon, incircle, "gpu_incircle")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Velkon, outcircle, "gpu_outcircle")->Apply(Sizes);

#ifdef VISION_HAVE_OPENCV
void BM_Velkon_OpenCV(benchmark::State& state, bool incircle) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const talvix::FrameBuffer f = Disc(w, h);
  cv::Mat img(h, w, CV_8U);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.at<uint8_t>(y, x) = *f.pixel(x, y);
  cv::Mat dist;
  for (auto _ : state) {
    if (incircle) {
      cv::distanceTransform(img, dist, cv::DIST_L2, cv::DIST_MASK_PRECISE);
      double hi = 0;
      cv::Point at;
      cv::minMaxLoc(dist, nullptr, &hi, nullptr, &at);
      benchmark::DoNotOptimize(hi);
    } else {
      std::vector<std::vector<cv::Point>> contours;
      cv::findContours(img, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
      cv::Point2f centre;
      float radius = 0;
      if (!contours.empty()) cv::minEnclosingCircle(contours[0], centre, radius);
      benchmark::DoNotOptimize(radius);
    }
  }
}
BENCHMARK_CAPTURE(BM_Velkon_OpenCV, distanceTransform, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Velkon_OpenCV, minEnclosingCircle, false)->Apply(Sizes);
#endif

}  // namespace
