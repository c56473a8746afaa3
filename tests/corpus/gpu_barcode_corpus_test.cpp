// EAN-13, Code 128 and Code 39 labels for the GPU reader. It reports every
// code it finds: one code with the true text is right, any other text is
// wrong.
#include <gtest/gtest.h>

#include "corpus_runner.h"
#include "gl_test_util.h"
#include "host_run.h"
#include "module_run.h"

namespace {

TEST(Corpus, GpuBarcode) {
  REQUIRE_GL();
  corpus::Family family("gpu_barcode");
  corpus::HostRun read("hoskin", "gpu_barcode");
  family.run([&](const corpus::Case& c, std::string* answer) {
    read.ctx.setFrame(u"input frame", c.picture(8));
    const talvix::RunResult r = read();
    std::string other;
    bool hit = false;
    for (const auto& s : read.ctx.strings(u"Result string")) {
      if (s.empty()) continue;
      const std::string text = talvix::ToUtf8(s);
      if (text == c.truth())
        hit = true;
      else
        other += (other.empty() ? "" : " | ") + text;
    }
    *answer = other;
    if (!other.empty()) return corpus::Verdict::kWrong;
    return r.ok && hit ? corpus::Verdict::kRight : corpus::Verdict::kNone;
  });
}

}  // namespace
