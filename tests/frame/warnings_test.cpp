// The parameter warnings every module links, read back from the stand-in host.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frame/module_frame.h"
#include "talvix/host.hpp"

namespace {

const std::u16string kLongName(70, u'n');  // longer than the 64 characters a warning keeps

// Declares two number inputs: Threshold, and the 70-character name used to test the cut.
talvix::RunContext MakeContext() {
  return talvix::RunContext({{ptNumber, u"Threshold", u""}, {ptNumber, kLongName, u""}}, {});
}

std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

TEST(Warnings, ArrayInputWarnsOnlyForMoreThanOneElement) {
  const std::u16string prefix = u"Only the first element of the array would be evaluated in the input data object ";
  struct Case {
    const char* what;
    std::u16string name;
    std::vector<double> values;  // empty: input left unset
    bool empty = false;          // highest index -1
    std::u16string warning;      // empty: no warning
  };
  // Only more than one element warns. An empty array, an unset input or an empty name gives no
  // warning. A long name is cut to 64 characters after the fixed prefix.
  const Case cases[] = {
      {"three elements", u"Threshold", {1, 2, 3}, false, prefix + u"Threshold"},
      {"one element", u"Threshold", {1}, false, u""},
      {"empty array", u"Threshold", {}, true, u""},
      {"unset input", u"Threshold", {}, false, u""},
      {"empty name", u"", {1, 2}, false, u""},
      {"name cut at 64", kLongName, {1, 2}, false, prefix + kLongName.substr(0, 64)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    talvix::RunContext ctx = MakeContext();
    // The empty-name case still fills Threshold with two elements, so its silence comes from the
    // name and not from the data.
    const std::u16string target = c.name.empty() ? u"Threshold" : c.name;
    if (!c.values.empty()) ctx.setNumbers(target, c.values);
    if (c.empty) ctx.setEmpty(target);
    // 127 is the highest index passed with the name.
    frame::WarnArrayInput(ctx.hostContext(), 127, c.name.c_str());
    if (c.warning.empty()) {
      EXPECT_TRUE(ctx.warnings().empty());
    } else {
      ASSERT_EQ(ctx.warnings().size(), 1u);
      EXPECT_EQ(ctx.warnings()[0], c.warning);
    }
  }
}

TEST(Warnings, CorrectedValueTexts) {
  struct Case {
    const char* what;
    bool real;
    int nameLen;
    std::u16string name;
    double oldValue, newValue;
    std::u16string text;
  };
  // Ints print whole and reals with six decimals. A real past the float range prints in exponent
  // form, as the host gave it. The name is cut to nameLen + 1 characters: 3 keeps "Coun".
  const Case cases[] = {
      {"int", false, 63, u"Count", 0, 1,
       u"Not acceptable value of the parameter Count (0). It will be used new value 1."},
      {"real", true, 63, u"Alpha", 0.5, 1.0,
       u"Not acceptable value of the parameter Alpha (0.500000). It will be used new value 1.000000."},
      {"name cut at nameLen + 1", false, 3, u"Counter", -2, 1,
       u"Not acceptable value of the parameter Coun (-2). It will be used new value 1."},
      // Numbers are kept whole: a cut number would name a wrong value.
      {"negative real kept whole", true, 63, u"Add value", -1.5, -1.0,
       u"Not acceptable value of the parameter Add value (-1.500000). It will be used new value -1.000000."},
      {"long int kept whole", false, 63, u"Count", -123456789, 2147483647,
       u"Not acceptable value of the parameter Count (-123456789). It will be used new value 2147483647."},
      // The value as the host gave it, not as a float would hold it.
      {"real past float range", true, 63, u"Count", 3.6e252, 65536,
       u"Not acceptable value of the parameter Count (3.6e+252). It will be used new value 65536.000000."},
      {"just past float range", true, 63, u"Gain", -1e39, -1,
       u"Not acceptable value of the parameter Gain (-1e+39). It will be used new value -1.000000."},
      {"large real not rounded to float", true, 63, u"Count", -123456789.25, 0,
       u"Not acceptable value of the parameter Count (-123456789.250000). It will be used new value 0.000000."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    talvix::RunContext ctx = MakeContext();
    if (c.real) {
      frame::WarnRealParameterCorrected(ctx.hostContext(), c.nameLen, c.name.c_str(), c.oldValue, c.newValue);
    } else {
      frame::WarnIntParameterCorrected(ctx.hostContext(), c.nameLen, c.name.c_str(), static_cast<int>(c.oldValue),
                                       static_cast<int>(c.newValue));
    }
    ASSERT_EQ(ctx.warnings().size(), 1u);
    EXPECT_EQ(ctx.warnings()[0], c.text);
  }
}

// A huge value once overflowed a 16-character number buffer.
TEST(Warnings, HugeRealValueIsFormattedWhole) {
  talvix::RunContext ctx = MakeContext();
  // 3.0e38 is still inside the float range, so it prints in six-decimal form, and its 39 whole
  // digits must all appear.
  const float huge = 3.0e38f;
  frame::WarnRealParameterCorrected(ctx.hostContext(), 63, u"Multiplier", huge, 1.0f);
  char expected[128];
  // Builds the expected digits the same way, from the value widened to double.
  std::snprintf(expected, sizeof expected, "%f", static_cast<double>(huge));
  ASSERT_EQ(ctx.warnings().size(), 1u);
  EXPECT_EQ(ctx.warnings()[0], u"Not acceptable value of the parameter Multiplier (" + Widen(expected) +
                                   u"). It will be used new value 1.000000.");
}

TEST(Warnings, TextStaysWithin255Characters) {
  talvix::RunContext ctx = MakeContext();
  // With a 300-character name the text would pass 255 characters.
  const std::u16string name(300, u'x');
  frame::WarnIntParameterCorrected(ctx.hostContext(), 299, name.c_str(), 5, 6);
  ASSERT_EQ(ctx.warnings().size(), 1u);
  const std::u16string prefix = u"Not acceptable value of the parameter ";
  // The 38-character prefix leaves room for 217 name characters, so the text ends inside the name
  // and the values are lost.
  EXPECT_EQ(ctx.warnings()[0], prefix + name.substr(0, 255 - prefix.size()));
}

}  // namespace
