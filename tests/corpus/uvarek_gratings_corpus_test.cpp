// uvarek's one-dimensional transforms over a region's scan lines: a cosine
// grating of a whole number of cycles across the region, turned with it,
// under camera variations. Right when the band's largest amplitude is the
// coefficient the drawing's cycles give (the case's truth), or for the cosine
// transform one beside it: the grating's phase spreads its peak.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "corpus_runner.h"
#include "module_run.h"

namespace {

TEST(Corpus, UvarekGratings) {
  corpus::Family family("uvarek_gratings");
  family.run([&](const corpus::Case& c, std::string* answer) {
    const std::vector<double> r = c.numbers("region");
    const double begin = c.number("begin");
    module_test::MethodRun transform("uvarek", c.at("method"));
    transform.ctx.setFrame(u"Input frame", c.picture(8));
    transform.ctx.setRegions(u"Region", {{r.at(0), r.at(1), r.at(2), r.at(3), r.at(4)}});
    transform.ctx.setNumbers(u"Number of scanlines", {10});
    transform.ctx.setNumbers(u"Spectrum begin", {begin});
    transform.ctx.setNumbers(u"Spectrum end", {c.number("end")});
    transform.ctx.setFlags(u"Show results", {false});
    const talvix::RunResult result = transform();
    const auto spectrum = transform.ctx.numbers(u"Amplitude spectrum");
    if (!result.ok || spectrum.empty()) return corpus::Verdict::kNone;
    size_t peak = 0;
    for (size_t k = 1; k < spectrum.size(); ++k)
      if (std::fabs(spectrum[k]) > std::fabs(spectrum[peak])) peak = k;
    const int found = static_cast<int>(begin) + static_cast<int>(peak);
    *answer = std::to_string(found);
    const int slack = c.at("method") == "discrete_cosine_transform_1D" ? 1 : 0;
    return std::abs(found - std::stoi(c.truth())) <= slack ? corpus::Verdict::kRight : corpus::Verdict::kWrong;
  });
}

}  // namespace
