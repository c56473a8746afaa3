// EAN-13, Code 128 and Code 39 labels for the GPU reader. It reports every
// code it finds: one code with the true text is right, any other text is
// wrong. Some are read within a region drawn exactly round the symbol.
#include <gtest/gtest.h>

#include <algorithm>

#include "corpus_runner.h"
#include "gl_test_util.h"
#include "host_run.h"
#include "module_run.h"

namespace {

// The box of the picture's dark pixels as a region: centre (min + max) / 2,
// size max - min + 1, which holds exactly the pixels min..max.
TRectangularRegion DarkBox(const talvix::FrameBuffer& f) {
  int x0 = f.width(), x1 = -1, y0 = f.depth(), y1 = -1;
  for (int y = 0; y < f.depth(); ++y) {
    for (int x = 0; x < f.width(); ++x) {
      if (f.pixel(x, y)[0] >= 128) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  return {(x0 + x1) / 2.0, (y0 + y1) / 2.0, double(x1 - x0 + 1), double(y1 - y0 + 1), 0};
}

TEST(Corpus, GpuBarcode) {
  REQUIRE_GL();
  corpus::Family family("gpu_barcode");
  corpus::HostRun read("hoskin", "gpu_barcode");
  family.run([&](const corpus::Case& c, std::string* answer) {
    const talvix::FrameBuffer picture = c.picture(8);
    read.ctx.setFrame(u"input frame", picture);
    if (c.at("region") == "box")
      read.ctx.setRegions(u"scanned region", {DarkBox(picture)});
    else
      read.ctx.setEmpty(u"scanned region");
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
