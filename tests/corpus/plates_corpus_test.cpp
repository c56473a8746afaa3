// Licence plates in scenes, searched over the whole picture.
#include <gtest/gtest.h>

#include "corpus_runner.h"
#include "host_run.h"
#include "module_run.h"

namespace {

TEST(Corpus, Plates) {
  corpus::Family family("plates");
  corpus::HostRun read("kelmar", "licence_plate");
  family.run([&](const corpus::Case& c, std::string* answer) {
    read.ctx.setFrame(u"Input frame", c.picture(8));
    // No region: the input is there but unconnected, as a host passes it.
    read.ctx.setUnnamed(u"Region");
    read.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult res = read();
    const auto out = read.ctx.strings(u"Output string");
    *answer = out.empty() ? "" : talvix::ToUtf8(out[0]);
    return corpus::JudgeText(res.ok, *answer, c.truth());
  });
}

}  // namespace
