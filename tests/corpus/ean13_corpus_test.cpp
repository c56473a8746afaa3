// EAN-13 and UPC-A labels as cameras take them, read as a host reads a
// label of unknown turn: scan lines over the whole frame at every 15
// degrees.
#include <gtest/gtest.h>

#include "corpus_runner.h"
#include "module_run.h"

namespace {

TEST(Corpus, Ean13) {
  corpus::Family family("ean13");
  module_test::MethodRun read("dunsel", "barcode_EAN13");
  std::vector<double> angles;
  for (int a = 0; a < 180; a += 15) angles.push_back(a);
  family.run([&](const corpus::Case& c, std::string* answer) {
    read.ctx.setFrame(u"Input frame", c.picture(8));
    read.ctx.setNumbers(u"Scanline number", {20});
    read.ctx.setNumbers(u"Scanline angles", angles);
    const talvix::RunResult r = read();
    const auto out = read.ctx.strings(u"Result string");
    *answer = out.empty() ? "" : talvix::ToUtf8(out[0]);
    return corpus::JudgeText(r.ok, *answer, c.truth());
  });
}

}  // namespace
