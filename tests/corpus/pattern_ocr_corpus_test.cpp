// Serial numbers read against a pattern frame of the digits in the same
// face and size, the region drawn around the text and turned with it: by
// the pattern reader, and by the single-line reader (whose family adds
// labels of look-alike letters and photographs where it must read nothing).
#include <gtest/gtest.h>

#include "corpus_runner.h"
#include "host_run.h"
#include "module_run.h"

namespace {

void ReadAgainstPatterns(const char* familyName, const char* method) {
  corpus::Family family(familyName);
  family.run([&](const corpus::Case& c, std::string* answer) {
    // A new instance a case: the character table is kept per pattern frame.
    corpus::HostRun read("kelmar", method);
    const std::vector<double> r = c.numbers("region");
    read.ctx.setFrame(u"Input frame", c.picture(8));
    read.ctx.setFrame(u"Pattern frame", c.frame(c.at("pattern"), 8));
    read.ctx.setStrings(u"Table of characters", {talvix::ToU16(c.at("table"))});
    read.ctx.setRegions(u"Region", {{r.at(0), r.at(1), r.at(2), r.at(3), r.at(4)}});
    read.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult res = read();
    const auto out = read.ctx.strings(u"Output string");
    *answer = out.empty() ? "" : talvix::ToUtf8(out[0]);
    // Glyphs matching no pattern read as the substitution character: an
    // answer of those alone read nothing.
    if (answer->find_first_not_of("? ") == std::string::npos) return corpus::Verdict::kNone;
    return corpus::JudgeText(res.ok, *answer, c.truth());
  });
}

TEST(Corpus, PatternOcr) { ReadAgainstPatterns("pattern_ocr", "optical_character_recognition"); }

TEST(Corpus, SimpleOcr) { ReadAgainstPatterns("simple_ocr", "simple_optical_character_recognition"); }

}  // namespace
