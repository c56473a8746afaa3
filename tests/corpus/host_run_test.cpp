// A corpus run gets what a host gives an input left off: its listed
// default, of each type a default is listed for; no default leaves the
// input unset, and a case's own value replaces a default.
#include "host_run.h"

#include <gtest/gtest.h>

namespace {

TEST(HostRun, InputsLeftOffHoldTheirListedDefaults) {
  corpus::HostRun run("kelmar", "simple_optical_character_recognition");
  talvix::RunContext& ctx = run.ctx;
  EXPECT_EQ(ctx.numbers(u"Acceptance level"), std::vector<double>{0.6});  // the module's own fallback is 0.55
  EXPECT_EQ(ctx.strings(u"Substitution character"), std::vector<std::u16string>{u"?"});
  EXPECT_EQ(ctx.flags(u"Negative"), std::vector<bool>{false});
  EXPECT_EQ(ctx.maxIndex(u"Threshold"), std::nullopt);  // lists no default
  EXPECT_EQ(ctx.maxIndex(u"Table of characters"), std::nullopt);
  ctx.setNumbers(u"Acceptance level", {0.7});
  EXPECT_EQ(ctx.numbers(u"Acceptance level"), std::vector<double>{0.7});
}

}  // namespace
