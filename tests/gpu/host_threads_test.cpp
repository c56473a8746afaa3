// Several host threads, each with instances of its own, calling GPU methods at
// once, as a host serving several cameras does: every call waits for the
// host's one context and answers as a lone run.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "barcode_render.h"
#include "gl_test_util.h"
#include "module_run.h"

namespace {

using talvix::FrameBuffer;

// What a run answers: its result, error text, output frames and strings.
struct Answer {
  bool ok = false;
  std::string error;
  std::vector<uint8_t> pixels;
  std::vector<std::u16string> strings;
  // The defaulted equality compares all four fields, so a threaded answer must match the lone run
  // in every pixel and string.
  bool operator==(const Answer&) const = default;
};

// The setup function fills a run's inputs before it is called, and read copies its outputs into an
// Answer afterwards.
struct Method {
  const char* module;
  const char* id;
  std::function<void(talvix::RunContext&)> setup;
  std::function<void(const talvix::RunContext&, Answer*)> read;
};

FrameBuffer Gradient(int w, int h) {
  FrameBuffer f = FrameBuffer::make(w, h, 32, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = f.pixel(x, y);
      // The cast wraps each value modulo 256. Only the first three bytes of each 32-bit pixel are
      // set.
      p[0] = static_cast<uint8_t>(x * 3 + y), p[1] = static_cast<uint8_t>(y * 5), p[2] = static_cast<uint8_t>(x ^ y);
    }
  }
  return f;
}

const std::vector<Method>& Methods() {
  // This list is built once on first use and is afterwards only read, including from the worker
  // threads.
  static const std::vector<Method> methods = {
      {"mirvok", "gpu_grayscale_filter",
       [](talvix::RunContext& ctx) { ctx.setFrame(u"input frame", Gradient(161, 97)); },
       [](const talvix::RunContext& ctx, Answer* a) {
         if (const FrameBuffer* out = ctx.frame(u"output frame")) {
           // depth() gives the number of rows here, and each row contributes width * 4 bytes.
           for (int y = 0; y < out->depth(); ++y)
             a->pixels.insert(a->pixels.end(), out->row(y), out->row(y) + out->width() * 4);
         }
       }},
      {"hoskin", "gpu_barcode",
       [](talvix::RunContext& ctx) {
         dunsel_test::Render r;
         r.width = 300, r.depth = 160, r.module = 2, r.angle = 4, r.height = 80, r.noise = 4;
         ctx.setFrame(u"input frame", dunsel_test::RenderRow(dunsel_test::ZintRow(BARCODE_EANX, "590123412345"), r));
       },
       [](const talvix::RunContext& ctx, Answer* a) { a->strings = ctx.strings(u"Result string"); }},
  };
  return methods;
}

// One instance and its own inspection, made on the test's thread.
struct Instance {
  // inspection is declared before run, so it is constructed before run receives its address. Setup
  // then fills run.ctx.
  explicit Instance(const Method& m) : method(m), run(m.module, m.id, &inspection) { m.setup(run.ctx); }
  Answer call() {
    const talvix::RunResult r = run();
    Answer a{r.ok, talvix::ToUtf8(r.error), {}, {}};
    method.read(run.ctx, &a);
    return a;
  }
  const Method& method;
  talvix::Inspection inspection;
  module_test::MethodRun run;
};

// The requests an inspection saw with their answers, then forgotten.
std::vector<std::pair<std::u16string, bool>> TakeRequests(talvix::Inspection& in) {
  // Copies each request's name and answer, then clears them, so the next take sees only later
  // requests.
  std::vector<std::pair<std::u16string, bool>> out;
  for (const auto& r : in.requests()) out.push_back({r.name, r.answer});
  in.clearRequests();
  return out;
}

TEST(GpuHostThreads, EachThreadAnswersAsALoneRun) {
  REQUIRE_GL();
  // The lone answers and requests of each method, run alone on this thread, are the reference for
  // every threaded call.
  std::vector<Answer> lone;
  std::vector<std::vector<std::pair<std::u16string, bool>>> loneRequests;
  for (const Method& m : Methods()) {
    Instance one(m);
    lone.push_back(one.call());
    ASSERT_TRUE(lone.back().ok) << m.id << ": " << lone.back().error;
    // A method with neither pixels nor strings would make the comparison vacuous.
    ASSERT_FALSE(lone.back().pixels.empty() && lone.back().strings.empty()) << m.id;
    loneRequests.push_back(TakeRequests(one.inspection));
  }
  for (int threads : {2, 4, 8}) {
    SCOPED_TRACE(threads);
    std::vector<std::unique_ptr<Instance>> instances;
    // Thread t uses method t modulo the method count. With 2 threads each method runs once, and
    // with 8 threads each runs four times.
    for (int t = 0; t < threads; ++t) instances.push_back(std::make_unique<Instance>(Methods()[t % Methods().size()]));
    constexpr int kCalls = 4;
    // The outer vector is sized before any thread starts, so each thread only appends to its own
    // inner vector.
    std::vector<std::vector<Answer>> answers(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
      pool.emplace_back([&, t] {
        // t is captured by value, so each thread touches only its own instance and its own answers
        // slot.
        for (int c = 0; c < kCalls; ++c) answers[t].push_back(instances[t]->call());
      });
    }
    for (std::thread& th : pool) th.join();
    for (int t = 0; t < threads; ++t) {
      const size_t m = t % Methods().size();
      SCOPED_TRACE(Methods()[m].id);
      for (const Answer& a : answers[t]) {
        EXPECT_TRUE(a.ok) << a.error;
        EXPECT_TRUE(a == lone[m]);
      }
      // Each call's requests in its own record, served as alone.
      std::vector<std::pair<std::u16string, bool>> expected;
      // The expected record is the lone request list repeated once per call, in order. Requests
      // from different calls must therefore not interleave within one inspection.
      for (int c = 0; c < kCalls; ++c) expected.insert(expected.end(), loneRequests[m].begin(), loneRequests[m].end());
      EXPECT_EQ(TakeRequests(instances[t]->inspection), expected);
    }
  }
}

}  // namespace
