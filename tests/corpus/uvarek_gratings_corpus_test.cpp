// uvarek's one-dimensional transforms over a region's scan lines: a cosine
// grating of a whole number of cycles across the region, turned with it,
// under camera variations. The band's largest amplitude reports a grating
// where it stands kProminence times above the band's median; right when it
// is the coefficient the drawing's cycles give (the case's truth), or for the
// cosine transform one beside it: the grating's phase spreads its peak. On a
// region without a grating (truth "none") a reported grating is wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "corpus_runner.h"
#include "host_run.h"
#include "module_run.h"

namespace {

// Gratings stand 46 times and more above the median, noise 6 times at most.
constexpr double kProminence = 16;

// The band's median amplitude.
double Median(const std::vector<double>& spectrum) {
  std::vector<double> a;
  for (double v : spectrum) a.push_back(std::fabs(v));
  std::nth_element(a.begin(), a.begin() + a.size() / 2, a.end());
  return a[a.size() / 2];
}

TEST(Corpus, UvarekGratings) {
  corpus::Family family("uvarek_gratings");
  family.run([&](const corpus::Case& c, std::string* answer) {
    const std::vector<double> r = c.numbers("region");
    const double begin = c.number("begin");
    corpus::HostRun transform("uvarek", c.at("method"));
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
    if (!(std::fabs(spectrum[peak]) > kProminence * Median(spectrum))) return corpus::Verdict::kNone;
    const int found = static_cast<int>(begin) + static_cast<int>(peak);
    *answer = std::to_string(found);
    if (c.truth() == "none") return corpus::Verdict::kWrong;
    const int slack = c.at("method") == "discrete_cosine_transform_1D" ? 1 : 0;
    return std::abs(found - std::stoi(c.truth())) <= slack ? corpus::Verdict::kRight : corpus::Verdict::kWrong;
  });
}

}  // namespace
