// Methods that share their work over threads, one of each family, timed as a
// host calls them: at one thread and at all, on an idle machine, beside
// spinning processes that keep half the cores busy, and with three more host
// threads calling the same method on their own instances. OpenCV's function
// for the same job runs in the same conditions where there is one. The
// processes and threads of a load are started and stopped by the benchmark.
//   Threads/<family>/<case>/<module|opencv>/threads:<1|all>/load:<idle|busy|hosts4>
#include <benchmark/benchmark.h>
#include <omp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_scenes.h"
#include "smoke_run.h"
#include "talvix/host.hpp"

#ifdef VISION_HAVE_ZINT
#include "barcode_render.h"
#include "datamatrix_render.h"
#endif

#ifdef VISION_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// These are full HD dimensions for the frames generated here.
constexpr int kWidth = 1920, kDepth = 1080;

// hardware_concurrency returns 0 when the count is unknown, and the max turns that into 1.
int AllThreads() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

// Kept loaded to the process's end: the host library's statics go first.
talvix::Module* LoadModule(const std::string& name) {
  // The list is allocated with new and never freed, so no module is unloaded while statics are
  // torn down. Lookup is a linear search by name. A failed load is stored too, and later calls
  // return its null pointer without loading again.
  static auto* loaded = new std::vector<std::pair<std::string, std::unique_ptr<talvix::Module>>>;
  for (auto& [n, m] : *loaded)
    if (n == name) return m.get();
  loaded->emplace_back(name, talvix::Module::load(name));
  return loaded->back().second.get();
}

talvix::FrameBuffer Scene(int bpp) { return bench::CameraScene(bpp); }

// Dark discs on a light ground, for the circle search.
talvix::FrameBuffer Discs() {
  talvix::FrameBuffer f = talvix::FrameBuffer::make(kWidth, kDepth, 8);
  for (int y = 0; y < kDepth; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The frame is tiled in 240-pixel cells, with a disc centred in each one. The 1920 width
      // holds exactly 8 cells. For row 4, which spans y 960–1079, the centre is at y = 1080, so
      // only the upper halves of those discs fall in the frame.
      const int cx = (x / 240) * 240 + 120, cy = (y / 240) * 240 + 120;
      // The radius is 40 + ((column + row) % 4) × 10, which gives 40, 50, 60 or 70. For example,
      // the cell at column 2, row 1 gets (3 % 4) × 10 = 30, so its radius is 70.
      const bool in = std::hypot(x - cx, y - cy) < 40 + (x / 240 + y / 240) % 4 * 10;
      f.pixel(x, y)[0] = static_cast<uint8_t>(in ? 40 : 210);
    }
  }
  return f;
}

using bench::PatternScene;

using Setup = std::function<void(talvix::RunContext&)>;

#ifdef VISION_HAVE_OPENCV
// out = f(in) with OpenCV.
using Peer = std::function<void(const cv::Mat&, cv::Mat&)>;
#else
using Peer = std::function<void()>;
#endif

// A benchmark case. family and name form the benchmark name, while module and method select what
// is loaded. input is called once for each Caller, so no two callers share a frame.
struct Case {
  const char* family;
  const char* name;
  const char* module;
  const char* method;
  std::function<talvix::FrameBuffer()> input;
  Setup setup;
  Peer peer;  // empty: no OpenCV function for the job
  // The lomber cases replace this name after the list is built.
  std::u16string inputName = u"Input frame";
};

std::vector<Case> Cases() {
  const auto scene8 = [] { return Scene(8); };
  const auto scene32 = [] { return Scene(32); };
  // Each call returns a setup lambda that holds its own copy of r.
  const auto radius = [](double r) { return [r](talvix::RunContext& c) { c.setNumbers(u"Kernel radius", {r}); }; };
  const auto none = [](talvix::RunContext&) {};
  // Every case starts with an empty peer. When OpenCV is present, the peers are filled in by name
  // further down.
  std::vector<Case> cases = {
      {"filters", "gaussian_r3", "jorvel", "gaussian", scene8, radius(3), {}},
      {"filters", "dilation", "jorvel", "dilation", scene8, none, {}},
      {"filters",
       "median_r1",
       "jorvel",
       "median",
       scene8,
       [](talvix::RunContext& c) { c.setNumbers(u"Neighbourhood radius", {1}); },
       {}},
      {"frame", "rotate_90_right_32", "ilvant", "rotate_90_right", scene32, none, {}},
      {"frame", "inverse", "ilvant", "inverse", scene8, none, {}},
      {"frame",
       "downsample_2",
       "ilvant",
       "downsample",
       scene8,
       [](talvix::RunContext& c) {
         c.setNumbers(u"X axis - coefficient of decrease", {2});
         c.setNumbers(u"Y axis - coefficient of decrease", {2});
       },
       {}},
      {"colour", "color_to_monochrome_32", "ilvant", "color_to_monochrome", scene32, none, {}},
      {"colour", "histogram_equalization", "ilvant", "histogram_equalization", scene8, none, {}},
      {"colour",
       "filter_RGB",
       "lomber",
       "filter_RGB",
       scene32,
       [](talvix::RunContext& c) {
         c.setColors(u"Color", {TColor{0.3, 0.3, 0.3, 1}});
         c.setColors(u"Foreground Color", {TColor{1, 1, 1, 1}});
         c.setColors(u"Background Color", {TColor{0, 0, 0, 1}});
         c.setNumbers(u"Method", {2});
         c.setNumbers(u"Color Tolerance", {0.3});
       },
       {}},
      {"measurement",
       "local_threshold",
       "gantrel",
       "local_threshold",
       scene8,
       [](talvix::RunContext& c) { c.setNumbers(u"Area", {21}); },
       {}},
      {"measurement",
       "circle_detection_by_threshold",
       "forvik",
       "circle_detection_by_threshold",
       Discs,
       [](talvix::RunContext& c) {
         c.setNumbers(u"Number of horizontal scanlines", {30});
         c.setNumbers(u"Number of vertical scanlines", {30});
         c.setNumbers(u"Threshold level", {0.5});
       },
       {}},
      {"pattern",
       "pattern_match_monochrome",
       "kelmar",
       "pattern_match_monochrome",
       [] { return PatternScene().frame; },
       [](talvix::RunContext& c) {
         c.setFrame(u"Pattern frame", PatternScene().pattern);
         c.setNumbers(u"Allowed rotation", {45});
         c.setNumbers(u"Maximum number of pattern occurancies", {5});
         c.setFlags(u"Show results", {false});
       },
       {}},
  };
#ifdef VISION_HAVE_ZINT
  // The barcode cases exist only in builds with the zint renderers.
  cases.push_back({"barcode",
                   "Code128_40_lines",
                   "dunsel",
                   "barcode_Code128",
                   [] {
                     dunsel_test::Render r;
                     r.width = kWidth;
                     r.depth = kDepth;
                     r.module = 4;
                     r.height = 300;
                     r.noise = 6;
                     r.blur = 1;
                     return dunsel_test::RenderRow(dunsel_test::ZintRow(BARCODE_CODE128, "THREADS-2026"), r);
                   },
                   [](talvix::RunContext& c) {
                     c.setNumbers(u"Scanline number", {40});
                     c.setNumbers(u"Scanline angles", {0, 90});
                   },
                   {}});
  // The Data Matrix reader shares its two scan families and its edge plane.
  cases.push_back({"barcode",
                   "datamatrix_label",
                   "dunsel",
                   "datamatrix",
                   [] {
                     dunsel_test::DmRender r;
                     r.width = kWidth;
                     r.depth = kDepth;
                     r.module = 6;
                     r.angle = 20;
                     r.blur = 1;
                     r.noise = 6;
                     return dunsel_test::RenderDataMatrix(
                         dunsel_test::ZintDataMatrix("THREADS-2026", dunsel_test::DmOptions{.size = 8}), r);
                   },
                   [](talvix::RunContext& c) { c.setFlags(u"Show results", {false}); },
                   {}});
#endif
  // The lomber methods name their frame input differently from the others.
  for (Case& c : cases)
    if (std::string(c.module) == "lomber") c.inputName = u"InputFrame";
#ifdef VISION_HAVE_OPENCV
  // The helper assigns p to the case whose name matches. A name that matches no case changes
  // nothing.
  const auto peer = [&cases](const char* name, Peer p) {
    for (Case& c : cases)
      if (std::string(c.name) == name) c.peer = std::move(p);
  };
  // A 7 × 7 kernel is 2 × 3 + 1, the width for radius 3. A sigma of 0 makes OpenCV derive it from
  // the kernel size.
  peer("gaussian_r3", [](const cv::Mat& in, cv::Mat& out) { cv::GaussianBlur(in, out, cv::Size(7, 7), 0); });
  peer("dilation", [](const cv::Mat& in, cv::Mat& out) { cv::dilate(in, out, cv::Mat()); });
  // The aperture 3 is 2 × 1 + 1, matching neighbourhood radius 1.
  peer("median_r1", [](const cv::Mat& in, cv::Mat& out) { cv::medianBlur(in, out, 3); });
  peer("rotate_90_right_32", [](const cv::Mat& in, cv::Mat& out) { cv::rotate(in, out, cv::ROTATE_90_CLOCKWISE); });
  peer("inverse", [](const cv::Mat& in, cv::Mat& out) { cv::bitwise_not(in, out); });
  peer("downsample_2",
       [](const cv::Mat& in, cv::Mat& out) { cv::resize(in, out, cv::Size(), 0.5, 0.5, cv::INTER_AREA); });
  // The 32-bit scene has four channels, hence the BGRA conversion.
  peer("color_to_monochrome_32", [](const cv::Mat& in, cv::Mat& out) { cv::cvtColor(in, out, cv::COLOR_BGRA2GRAY); });
  peer("histogram_equalization", [](const cv::Mat& in, cv::Mat& out) { cv::equalizeHist(in, out); });
  peer("filter_RGB", [](const cv::Mat& in, cv::Mat& out) {
    // A pixel is set to 255 only when all of its channels fall within the bounds. The fourth
    // channel's bounds of 0–255 accept any value.
    cv::inRange(in, cv::Scalar(60, 60, 60, 0), cv::Scalar(140, 140, 140, 255), out);
  });
  peer("local_threshold", [](const cv::Mat& in, cv::Mat& out) {
    // The block size must be odd, and 43 = 2 × 21 + 1. The constant 5 is subtracted from the local
    // mean.
    cv::adaptiveThreshold(in, out, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 43, 5);
  });
  peer("pattern_match_monochrome", [](const cv::Mat& in, cv::Mat& out) {
    // The pattern is wrapped as an 8-bit Mat over its own rows and stride, without copying the
    // pixels. const_cast is needed because this Mat constructor takes a non-const pointer.
    static const talvix::FrameBuffer& p = PatternScene().pattern;
    const cv::Mat templ(p.depth(), p.width(), CV_8UC1, const_cast<uint8_t*>(p.row(0)), p.stride());
    // The correlation map is (W − w + 1) × (H − h + 1) for a W × H input and a w × h pattern.
    cv::matchTemplate(in, templ, out, cv::TM_CCOEFF_NORMED);
  });
#endif
  return cases;
}

// The thread setting of the calling thread, for the module and for OpenCV.
void SetThreads(int n) {
  // The OpenMP setting applies to parallel regions started by the calling thread. That is why
  // every host thread in OtherHosts calls this function itself.
  omp_set_num_threads(n);
#ifdef VISION_HAVE_OPENCV
  cv::setNumThreads(n);
#endif
}

// One caller of a case: its own instance, context and frames.
class Caller {
 public:
  // The input is generated for each caller. For OpenCV, in_ wraps input_'s pixels, and input_ is
  // declared earlier, so it outlives in_.
  Caller(const Case& c, bool opencv) : case_(c), opencv_(opencv), input_(c.input()) {
    if (opencv_) {
#ifdef VISION_HAVE_OPENCV
      // 8 bits per pixel maps to one channel, 24 to three, and anything else to four.
      const int type = input_.bpp() == 8 ? CV_8UC1 : input_.bpp() == 24 ? CV_8UC3 : CV_8UC4;
      in_ = cv::Mat(input_.depth(), input_.width(), type, input_.row(0), input_.stride());
#endif
      // An OpenCV caller returns before any module is loaded, so ctx_ stays null and ready()
      // depends on opencv_ instead.
      return;
    }
    module_ = LoadModule(c.module);
    // When the load fails, ctx_ stays null and ready() returns false.
    if (!module_) return;
    index_ = module_->findMethod(c.method);
    ctx_ = std::make_unique<talvix::RunContext>(*module_, index_);
    handle_ = module_->create(index_);
    ctx_->setFrame(c.inputName, input_);
    // The setup runs after the input frame is set, on the caller's own context.
    c.setup(*ctx_);
  }
  ~Caller() {
    // ctx_ is non-null exactly when create was called, so only a created handle is destroyed.
    if (ctx_) module_->destroy(handle_);
  }
  bool ready() const { return opencv_ || ctx_ != nullptr; }
  // An OpenCV call always returns true. A module call returns the ok flag of its run.
  bool call() {
    if (opencv_) {
#ifdef VISION_HAVE_OPENCV
      case_.peer(in_, out_);
#endif
      return true;
    }
    return ctx_->run(handle_).ok;
  }

 private:
  // This is a reference, so the Case must outlive the Caller. The cases live in a static inside
  // kRegistered.
  const Case& case_;
  bool opencv_;
  talvix::FrameBuffer input_;
  talvix::Module* module_ = nullptr;
  int index_ = -1;
  intptr_t handle_ = 0;
  std::unique_ptr<talvix::RunContext> ctx_;
#ifdef VISION_HAVE_OPENCV
  cv::Mat in_, out_;
#endif
};

enum class Load { kIdle, kBusy, kHosts4 };

// Shells spinning on half the cores until the object ends; spawned rather
// than forked, so that no page of this process is shared with them.
class BusyProcesses {
 public:
  // `kill -0` only tests whether the benchmark process still exists, so each shell spins until
  // that process is gone.
  BusyProcesses() {
    // The loop ends with this process, should it end without this object.
    std::string loop = "while kill -0 " + std::to_string(getpid()) + " 2>/dev/null; do :; done";
    // argv needs non-const char pointers, hence the writable arrays.
    char sh[] = "sh", c[] = "-c";
    char* argv[] = {sh, c, loop.data(), nullptr};
    // Half the hardware threads get a spinner, with at least one. For example, 16 hardware threads
    // give 8 shells.
    for (int i = 0; i < std::max(1, AllThreads() / 2); ++i) {
      pid_t pid = 0;
      // A failed spawn is skipped, and only the pids that were spawned are recorded.
      if (posix_spawnp(&pid, "sh", nullptr, nullptr, argv, environ) == 0) pids_.push_back(pid);
    }
  }
  ~BusyProcesses() {
    // Every shell is killed first and then all are reaped, so the process leaves no zombies
    // behind.
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  BusyProcesses(const BusyProcesses&) = delete;
  BusyProcesses& operator=(const BusyProcesses&) = delete;

 private:
  std::vector<pid_t> pids_;
};

// Three more host threads calling the case on their own instances, at the
// same thread setting, until the object ends.
class OtherHosts {
 public:
  // The lambdas capture c by reference. Members are constructed before this body runs, so stop_
  // and ready_ exist when the threads start.
  OtherHosts(const Case& c, bool opencv, int threads) {
    for (int i = 0; i < 3; ++i) {
      hosts_.emplace_back([this, &c, opencv, threads] {
        SetThreads(threads);
        Caller caller(c, opencv);
        // The count goes up even when the caller is not ready. Such a thread skips the loop and
        // ends.
        ++ready_;
        while (!stop_.load() && caller.ready() && caller.call()) {
        }
      });
    }
    while (ready_.load() < 3) std::this_thread::yield();
  }
  ~OtherHosts() {
    // Setting stop_ first lets each thread finish its current call and leave the loop before it is
    // joined.
    stop_ = true;
    for (std::thread& t : hosts_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> ready_{0};
  std::vector<std::thread> hosts_;
};

void Run(benchmark::State& state, const Case& c, bool opencv, int threads, Load load) {
  // The calling thread's setting is applied before its Caller is built.
  SetThreads(threads);
  Caller caller(c, opencv);
  if (!caller.ready()) {
    state.SkipWithError("module not found");
    return;
  }
  // One untimed call checks that the method works before any load is started.
  if (!caller.call()) {
    state.SkipWithError("the method failed");
    return;
  }
  std::unique_ptr<BusyProcesses> busy;
  std::unique_ptr<OtherHosts> hosts;
  // The load objects live until Run returns, and they are destroyed after the counters are set.
  if (load == Load::kBusy) busy = std::make_unique<BusyProcesses>();
  if (load == Load::kHosts4) hosts = std::make_unique<OtherHosts>(c, opencv, threads);
  // A few calls untimed, once the load runs.
  for (int i = 0; i < 2; ++i) caller.call();
  // The median call as well as the mean: a loaded machine holds a call back
  // now and then.
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!caller.call()) state.SkipWithError("the method failed");
    // Each call is timed with steady_clock, in milliseconds, one sample per iteration.
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  // nth_element moves the middle sample to index size / 2. With 4 samples, that is index 2, the
  // third smallest. The other values stay in ms, so the max below still sees all of them.
  std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
  state.counters["median_ms"] = ms.empty() ? 0.0 : ms[ms.size() / 2];
  state.counters["max_ms"] = ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end());
  // This records the actual thread count, which "all" in the benchmark name does not show.
  state.counters["threads"] = threads;
}

// The lambda runs during static initialisation and registers every benchmark. The case list is a
// function-local static, so the &c held by each benchmark stays valid.
const bool kRegistered = [] {
  static const std::vector<Case> cases = Cases();
  const std::pair<Load, const char*> loads[] = {
      {Load::kIdle, "idle"}, {Load::kBusy, "busy"}, {Load::kHosts4, "hosts4"}};
  for (const Case& c : cases) {
    for (bool opencv : {false, true}) {
      // OpenCV variants are registered only for cases that have a peer.
      if (opencv && !c.peer) continue;
      for (int threads : {1, AllThreads()}) {
        for (const auto& [load, loadName] : loads) {
          // An example name is "Threads/filters/gaussian_r3/module/threads:all/load:busy".
          const std::string name = std::string("Threads/") + c.family + "/" + c.name + "/" +
                                   (opencv ? "opencv" : "module") + "/threads:" + (threads == 1 ? "1" : "all") +
                                   "/load:" + loadName;
          auto* b = benchmark::RegisterBenchmark(
              name.c_str(), [&c, opencv, threads, load](benchmark::State& s) { Run(s, c, opencv, threads, load); });
          // Real time is used because the method's threads, and the load, run outside the calling
          // thread.
          b->Unit(benchmark::kMillisecond)->UseRealTime();
          // Except in a smoke run, each benchmark runs for at least 0.3 s.
          if (!bench::SmokeRun()) b->MinTime(0.3);
        }
      }
    }
  }
  // The value itself is never read. Only the registration done by the initialiser matters.
  return true;
}();

}  // namespace
