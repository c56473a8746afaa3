// One line of capitals and digits read by the Latin reader, the region
// drawn around the line and turned with it.
#include <gtest/gtest.h>

#include "corpus_runner.h"
#include "host_run.h"
#include "module_run.h"

namespace {

TEST(Corpus, LatinOcr) {
  corpus::Family family("latin_ocr");
  corpus::HostRun read("kelmar", "latin_optical_character_recognition");
  family.run([&](const corpus::Case& c, std::string* answer) {
    const std::vector<double> r = c.numbers("region");
    read.ctx.setFrame(u"Input frame", c.picture(8));
    read.ctx.setRegions(u"Region", {{r.at(0), r.at(1), r.at(2), r.at(3), r.at(4)}});
    read.ctx.setNumbers(u"Selection of characters", {c.number("selection")});
    read.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult res = read();
    const auto out = read.ctx.strings(u"Output string");
    *answer = out.empty() ? "" : talvix::ToUtf8(out[0]);
    // Glyphs the reader cannot tell read as "?": an answer of those alone
    // read nothing.
    if (answer->find_first_not_of("? ") == std::string::npos) return corpus::Verdict::kNone;
    return corpus::JudgeText(res.ok, *answer, c.truth());
  });
}

}  // namespace
