// Data Matrix symbols of three encoders as cameras take them, read over
// the whole frame, square and rectangular.
#include <gtest/gtest.h>

#include "corpus_runner.h"
#include "host_run.h"
#include "module_run.h"

namespace {

TEST(Corpus, DataMatrix) {
  corpus::Family family("datamatrix");
  corpus::HostRun read("dunsel", "datamatrix");
  family.run([&](const corpus::Case& c, std::string* answer) {
    read.ctx.setFrame(u"Input frame", c.picture(8));
    read.ctx.setNumbers(u"Mode", {0});
    const talvix::RunResult r = read();
    const auto out = read.ctx.strings(u"Result string");
    *answer = out.empty() ? "" : talvix::ToUtf8(out[0]);
    return corpus::JudgeText(r.ok, *answer, c.truth());
  });
}

}  // namespace
