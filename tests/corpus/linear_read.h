// The one-dimensional readers as a host runs them on a label of unknown
// turn: scan lines over the whole frame at every 15 degrees.
#pragma once

#include <string>
#include <vector>

#include "corpus_runner.h"
#include "module_run.h"

namespace corpus {

inline Verdict ReadLinear(module_test::MethodRun& read, const Case& c, std::string* answer) {
  std::vector<double> angles;
  for (int a = 0; a < 180; a += 15) angles.push_back(a);
  read.ctx.setFrame(u"Input frame", c.picture(8));
  read.ctx.setNumbers(u"Scanline number", {20});
  read.ctx.setNumbers(u"Scanline angles", angles);
  const talvix::RunResult r = read();
  const auto out = read.ctx.strings(u"Result string");
  *answer = out.empty() ? "" : talvix::ToUtf8(out[0]);
  return JudgeText(r.ok, *answer, c.truth());
}

}  // namespace corpus
