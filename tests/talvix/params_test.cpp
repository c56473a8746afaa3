// Parameter lists, element getters, array sizes and the context's locking.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <thread>

#include "talvix/host.hpp"
#include "talvix_fake_context.h"

using talvix::RunContext;
using testing_support::kNameHi;
using testing_support::Param;

namespace {

// At 74 characters this name is longer than a name getter returns with kNameHi, which makes it the
// case for cut names and prefix lookup.
const std::u16string kLong74 = u"distance coefficient from region center for outcome statistical filtration";

// Seven inputs and six outputs in catalogue order. The indices used below follow it: input 2 is
// Region, input 5 is kLong74, input 6 is Text, and output 1 is Points.
RunContext MakeContext() {
  return RunContext(
      {Param(ptFrame, u"Input frame"), Param(ptNumber, u"Threshold"), Param(ptRectangularRegion, u"Region"),
       Param(ptRing, u"Circle"), Param(ptFlag, u"Negative"), Param(ptNumber, kLong74), Param(ptString, u"Text")},
      {Param(ptNumber, u"Values"), Param(ptPoint, u"Points"), Param(ptString, u"Names"), Param(ptRectangle, u"Box"),
       Param(ptFrame, u"Output frame"), Param(ptDataObject, u"Blob")});
}

// The buffer holds hi+2 characters prefilled with 0xAAAA, so hi characters and a NUL fit with room
// to spare and untouched memory stays visible. On failure it returns an empty string, and ok, when
// given, receives the getter's answer.
std::u16string NameOf(RunContext::ParamList l, int i, int hi = kNameHi, bool* ok = nullptr) {
  std::vector<char16_t> buf(hi + 2, 0xAAAA);
  bool r = GetParameterName(l.list, l.names, i, hi, buf.data());
  if (ok) *ok = r;
  return r ? std::u16string(buf.data()) : std::u16string();
}

TEST(ParameterNames, CatalogueOrderUnnamedAndCut) {
  RunContext ctx = MakeContext();
  ctx.setUnnamed(u"Region");
  ctx.setUnnamed(u"Points");
  bool ok = false;
  EXPECT_EQ(NameOf(ctx.inputList(), 0), u"Input frame");
  EXPECT_EQ(NameOf(ctx.inputList(), 1), u"Threshold");
  // An unnamed parameter keeps its index, but asking for its name fails, both for input 2 (Region)
  // and output 1 (Points).
  NameOf(ctx.inputList(), 2, kNameHi, &ok);
  EXPECT_FALSE(ok);
  NameOf(ctx.outputList(), 1, kNameHi, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(NameOf(ctx.outputList(), 0), u"Values");
  EXPECT_EQ(NameOf(ctx.inputList(), 5), kLong74.substr(0, 63));  // at most hi characters and a NUL
  // The rejected indices are −1, 7 (one past the seven inputs) and 100, and the buffer must stay
  // unwritten for each.
  for (int i : {-1, 7, 100}) {
    std::vector<char16_t> buf(64, 0xAAAA);
    RunContext::ParamList l = ctx.inputList();
    EXPECT_FALSE(GetParameterName(l.list, l.names, i, kNameHi, buf.data())) << i;
    EXPECT_EQ(buf[0], 0xAAAA) << "buffer untouched for " << i;
  }
  // The list counts every parameter, the two unnamed ones included.
  EXPECT_EQ(ctx.inputList().list, 7);
  EXPECT_EQ(ctx.outputList().list, 6);
}

// An input and an output of one name: unnaming the input leaves the output
// connected, unnaming the name leaves neither.
TEST(ParameterNames, UnnamingAnInputKeepsTheSameNamedOutput) {
  const auto make = [] {
    return RunContext({Param(ptFrame, u"input frame"), Param(ptNumber, u"Quality")},
                      {Param(ptNumber, u"Quality"), Param(ptFrame, u"input frame")});
  };
  // Each case unnames either the input alone or every parameter of that name, then records which
  // of the two inputs and two outputs still answer. For example, unnaming "Quality" in both lists
  // silences input 1 and output 0.
  const struct Case {
    const char16_t* name;
    bool inputOnly;
    bool inputNamed[2], outputNamed[2];
  } cases[] = {
      {u"Quality", true, {true, false}, {true, true}},
      {u"input frame", true, {false, true}, {true, true}},
      {u"Quality", false, {true, false}, {false, true}},
      {u"input frame", false, {false, true}, {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(talvix::ToUtf8(c.name) + (c.inputOnly ? " input only" : " both"));
    RunContext ctx = make();
    if (c.inputOnly) {
      ctx.setUnnamedInput(c.name);
    } else {
      ctx.setUnnamed(c.name);
    }
    for (int i = 0; i < 2; ++i) {
      bool ok = false;
      NameOf(ctx.inputList(), i, kNameHi, &ok);
      EXPECT_EQ(ok, c.inputNamed[i]) << "input " << i;
      NameOf(ctx.outputList(), i, kNameHi, &ok);
      EXPECT_EQ(ok, c.outputNamed[i]) << "output " << i;
    }
  }
  RunContext ctx = make();
  // Unnaming an input name that does not exist throws.
  EXPECT_THROW(ctx.setUnnamedInput(u"Nope"), std::invalid_argument);
}

// A value set after unnaming connects the input again, else a test setting it
// would silently run without it; an output of the name stays unnamed.
TEST(ParameterNames, SettingAnUnnamedInputNamesItAgain) {
  // There is one setter per input type, plus setEmpty, which also counts as setting a value. slot
  // holds the input index each setter targets, so Threshold (1) appears twice.
  const std::function<void(RunContext&)> setters[] = {
      [](RunContext& c) { c.setFrame(u"Input frame", talvix::FrameBuffer::make(2, 2, 8)); },
      [](RunContext& c) { c.setNumbers(u"Threshold", {0.5}); },
      [](RunContext& c) {
        c.setRegions(u"Region", {{1, 2, 3, 4, 5}});
      },
      [](RunContext& c) { c.setFlags(u"Negative", {true}); },
      [](RunContext& c) { c.setStrings(u"Text", {u"a"}); },
      [](RunContext& c) { c.setEmpty(u"Threshold"); },
  };
  const int slot[] = {0, 1, 2, 4, 6, 1};
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    RunContext ctx = MakeContext();
    const std::u16string name = NameOf(ctx.inputList(), slot[k]);
    ctx.setUnnamed(name);
    // Points, output 1, is unnamed as well, so the check below shows that setting an input
    // reconnects only inputs.
    ctx.setUnnamed(u"Points");
    setters[k](ctx);
    EXPECT_EQ(NameOf(ctx.inputList(), slot[k]), name);
    bool ok = true;
    NameOf(ctx.outputList(), 1, kNameHi, &ok);
    EXPECT_FALSE(ok) << "the output stays unnamed";
  }
}

// Each getter against each slot type: only the type's own family answers.
TEST(ElementGetters, TypeChecksAndInterchangeableRecords) {
  // Box is an output that is never set, yet the region getters still answer for it because output
  // elements are created on demand. Text is an input that is never set, so its getter fails.
  RunContext ctx = MakeContext();
  ctx.setNumbers(u"Threshold", {1});
  ctx.setRegions(u"Region", {{1, 2, 3, 4, 5}});
  ctx.setRings(u"Circle", {{1, 2, 3, 4, 5, 6}});
  ctx.setFlags(u"Negative", {true});
  void* c = ctx.hostContext();
  struct Case {
    const char16_t* name;
    int getter;
    bool expected;
  };
  // Region and rectangle getters both accept Region and Box, and ring and ring-region getters both
  // accept Circle. A frame slot, an unknown name and an unset input fail.
  const Case cases[] = {
      {u"Threshold", ptNumber, true},  {u"Threshold", ptFlag, false},
      {u"Threshold", ptPoint, false},  {u"Region", ptRectangularRegion, true},
      {u"Region", ptRectangle, true},  {u"Region", ptRing, false},
      {u"Circle", ptRing, true},       {u"Circle", ptRingRegion, true},
      {u"Circle", ptRectangle, false}, {u"Negative", ptFlag, true},
      {u"Negative", ptNumber, false},  {u"Box", ptRectangularRegion, true},
      {u"Box", ptRectangle, true},     {u"Input frame", ptNumber, false},
      {u"Nothing", ptNumber, false},   {u"Text", ptString, false},  // unset input
  };
  for (const Case& k : cases) {
    // p starts as null, so the second check also shows that a failing getter leaves it null.
    void* p = nullptr;
    bool r = false;
    switch (k.getter) {
      case ptNumber:
        r = GetNumber(c, kNameHi, k.name, 0, reinterpret_cast<double**>(&p));
        break;
      case ptFlag:
        r = GetFlag(c, kNameHi, k.name, 0, reinterpret_cast<bool**>(&p));
        break;
      case ptPoint:
        r = GetPoint(c, kNameHi, k.name, 0, reinterpret_cast<TPoint**>(&p));
        break;
      case ptRectangle:
        r = GetRectangle(c, kNameHi, k.name, 0, reinterpret_cast<TRectangle**>(&p));
        break;
      case ptRectangularRegion:
        r = GetRectangularRegion(c, kNameHi, k.name, 0, reinterpret_cast<TRectangularRegion**>(&p));
        break;
      case ptRing:
        r = GetRing(c, kNameHi, k.name, 0, reinterpret_cast<TRing**>(&p));
        break;
      case ptRingRegion:
        r = GetRingRegion(c, kNameHi, k.name, 0, reinterpret_cast<TRingRegion**>(&p));
        break;
      case ptString:
        r = GetString(c, kNameHi, k.name, 0, reinterpret_cast<HostString**>(&p));
        break;
    }
    EXPECT_EQ(r, k.expected) << std::string(k.name, k.name + std::char_traits<char16_t>::length(k.name)) << " / "
                             << k.getter;
    EXPECT_EQ(p != nullptr, k.expected);
  }
}

TEST(ElementGetters, InputBoundsWriteBackAndEmpty) {
  RunContext ctx = MakeContext();
  void* c = ctx.hostContext();
  double* v = nullptr;
  int n = 99;
  // Before Threshold is set, the max-index query fails and leaves n at 99.
  EXPECT_FALSE(GetObjectMaxIndex(c, kNameHi, u"Threshold", &n));
  EXPECT_EQ(n, 99);
  ctx.setNumbers(u"Threshold", {10, 20});
  ASSERT_TRUE(GetNumber(c, kNameHi, u"Threshold", 1, &v));
  EXPECT_EQ(*v, 20);
  *v = 25;  // methods write back into inputs
  EXPECT_FALSE(GetNumber(c, kNameHi, u"Threshold", 2, &v));
  EXPECT_FALSE(GetNumber(c, kNameHi, u"Threshold", -1, &v));
  ASSERT_TRUE(GetObjectMaxIndex(c, kNameHi, u"Threshold", &n));
  EXPECT_EQ(n, 1);
  // The value 25 written through the pointer survives beginRun in place of the original 20.
  ctx.beginRun();  // inputs are not refreshed
  EXPECT_EQ(ctx.numbers(u"Threshold"), (std::vector<double>{10, 25}));
  SetObjectMaxIndex(c, kNameHi, u"Threshold", 0);  // inputs are not sized by the module
  EXPECT_EQ(ctx.maxIndex(u"Threshold"), 1);
  // An emptied input is present but holds no elements: its max index is −1 and element 0 fails,
  // whereas an input that was never set fails the query itself.
  ctx.setEmpty(u"Threshold");
  ASSERT_TRUE(GetObjectMaxIndex(c, kNameHi, u"Threshold", &n));
  EXPECT_EQ(n, -1);
  EXPECT_FALSE(GetNumber(c, kNameHi, u"Threshold", 0, &v));
}

TEST(ElementGetters, TransformFlagPerElement) {
  RunContext ctx = MakeContext();
  ctx.setNumbers(u"Threshold", {1, 2, 3});
  // There are two flags for three numbers, so element 2 reads as false.
  ctx.setTransformFlags(u"Threshold", {false, true});
  double* v = nullptr;
  bool inFrame = true;
  const bool expected[] = {false, true, false};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(GetNumberTransformFlag(ctx.hostContext(), kNameHi, u"Threshold", i, &v, &inFrame));
    EXPECT_EQ(inFrame, expected[i]) << i;
  }
  inFrame = true;
  // A failed lookup also clears inFrame.
  EXPECT_FALSE(GetNumberTransformFlag(ctx.hostContext(), kNameHi, u"Missing", 0, &v, &inFrame));
  EXPECT_FALSE(inFrame);
}

// Output arrays start at max index −1. Asking for element 1000 grows the array to 1001 elements
// with zeros in between. A pointer taken before the growth keeps pointing at element 0, as the
// later write through first and the same address returned again show.
TEST(OutputArrays, GrowOnDemandWithStableStorage) {
  RunContext ctx = MakeContext();
  void* c = ctx.hostContext();
  int n = 5;
  ASSERT_TRUE(GetObjectMaxIndex(c, kNameHi, u"Values", &n));
  EXPECT_EQ(n, -1);
  double* first = nullptr;
  ASSERT_TRUE(GetNumber(c, kNameHi, u"Values", 0, &first));
  *first = 7;
  double* far = nullptr;
  ASSERT_TRUE(GetNumber(c, kNameHi, u"Values", 1000, &far));
  *far = 9;
  *first = 8;  // still the same storage after the growth
  std::vector<double> v = ctx.numbers(u"Values");
  ASSERT_EQ(v.size(), 1001u);
  EXPECT_EQ(v[0], 8);
  EXPECT_EQ(v[500], 0);
  EXPECT_EQ(v[1000], 9);
  double* again = nullptr;
  ASSERT_TRUE(GetNumber(c, kNameHi, u"Values", 0, &again));
  EXPECT_EQ(again, first);
  // A negative index fails on outputs as well.
  EXPECT_FALSE(GetNumber(c, kNameHi, u"Values", -1, &again));
}

TEST(OutputArrays, SetObjectMaxIndexKeepsHidesAndEmpties) {
  RunContext ctx = MakeContext();
  void* c = ctx.hostContext();
  for (int i = 0; i < 4; ++i) {
    double* v = nullptr;
    ASSERT_TRUE(GetNumber(c, kNameHi, u"Values", i, &v));
    *v = 10 + i;
  }
  struct Step {
    int n;
    std::vector<double> expected;
  };
  // Starting from four written values, n = 5 gives six elements, the last two zero. n = 1 shows
  // two, and a negative n shows none. n = 0 then shows 10 again, so shrinking hides elements
  // without erasing their values.
  const Step steps[] = {
      {5, {10, 11, 12, 13, 0, 0}},  // written elements kept, zeroed ones added
      {1, {10, 11}},                // the rest hidden
      {-2, {}},                     // any negative is empty
      {-1, {}},
      {0, {10}},
  };
  for (const Step& s : steps) {
    SetObjectMaxIndex(c, kNameHi, u"Values", s.n);
    EXPECT_EQ(ctx.numbers(u"Values"), s.expected) << s.n;
    EXPECT_EQ(ctx.maxIndex(u"Values"), s.n < 0 ? -1 : s.n);
  }
  SetObjectMaxIndex(c, kNameHi, u"Unknown", 3);  // ignored
  // beginRun empties every output.
  ctx.beginRun();
  EXPECT_EQ(ctx.maxIndex(u"Values"), -1) << "every run starts with empty outputs";
  EXPECT_TRUE(ctx.numbers(u"Values").empty());
}

TEST(OutputArrays, NewStringElementsHoldEmptyBlocksAndDataSlotsNull) {
  RunContext ctx = MakeContext();
  HostString* s = nullptr;
  // Asking for index 2 creates three elements. Each new string element points to a block of length
  // 0 rather than being null, and a new data element is null.
  ASSERT_TRUE(GetString(ctx.hostContext(), kNameHi, u"Names", 2, &s));
  ASSERT_NE(*s, nullptr);
  EXPECT_EQ((*s)->length, 0);
  SetString(4, u"abc", s);
  DataObject* d = nullptr;
  ASSERT_TRUE(GetData(ctx.hostContext(), kNameHi, u"Blob", 0, &d));
  EXPECT_EQ(*d, nullptr);
  EXPECT_EQ(ctx.strings(u"Names"), (std::vector<std::u16string>{u"", u"", u"abc"}));
}

// A wild index must not exhaust memory: growth stops at 2^24 elements.
TEST(OutputArrays, GrowthIsBounded) {
  RunContext ctx = MakeContext();
  double* v = nullptr;
  // Index 2^24 fails, and a max index of INT32_MAX is refused and leaves the array empty at −1.
  // Small indices still work afterwards.
  EXPECT_FALSE(GetNumber(ctx.hostContext(), kNameHi, u"Values", 1 << 24, &v));
  SetObjectMaxIndex(ctx.hostContext(), kNameHi, u"Values", INT32_MAX);
  EXPECT_EQ(ctx.maxIndex(u"Values"), -1);
  EXPECT_TRUE(GetNumber(ctx.hostContext(), kNameHi, u"Values", 3, &v));
}

// A name cut to 63 characters still finds the one parameter it starts.
TEST(ElementGetters, CutNamesMatchAUniquePrefix) {
  RunContext ctx = MakeContext();
  ctx.setNumbers(kLong74, {3.5});
  double* v = nullptr;
  std::u16string cut = kLong74.substr(0, 63);
  ASSERT_TRUE(GetNumber(ctx.hostContext(), kNameHi, cut.c_str(), 0, &v));
  EXPECT_EQ(*v, 3.5);
  std::u16string shorter = kLong74.substr(0, 62);
  // With hi = 200 the whole 62-character name is read, and it matches no parameter in full or as
  // the 63-character cut.
  EXPECT_FALSE(GetNumber(ctx.hostContext(), 200, shorter.c_str(), 0, &v));

  // Two names share the same 63-character stem, so the stem matches both and the lookup fails
  // instead of choosing one.
  std::u16string stem(63, u'x');
  RunContext twins({Param(ptNumber, stem + u"1"), Param(ptNumber, stem + u"2")}, {});
  twins.setNumbers(stem + u"1", {1});
  twins.setNumbers(stem + u"2", {2});
  EXPECT_FALSE(GetNumber(twins.hostContext(), kNameHi, stem.c_str(), 0, &v)) << "ambiguous prefix";
}

TEST(ElementGetters, NameReadUpToHiPlusOneOrNul) {
  RunContext ctx = MakeContext();
  ctx.setNumbers(u"Threshold", {4});
  double* v = nullptr;
  // With hi = 8 the getter reads hi+1 = 9 characters, so "ThresholdXYZ" is read as "Threshold".
  // With hi = 7 only "Threshol" is read and nothing matches. With hi = 255 the NUL ends the name
  // before "junk".
  EXPECT_TRUE(GetNumber(ctx.hostContext(), 8, u"ThresholdXYZ", 0, &v));  // 9 characters read
  EXPECT_FALSE(GetNumber(ctx.hostContext(), 7, u"Threshold", 0, &v));
  EXPECT_TRUE(GetNumber(ctx.hostContext(), 255, u"Threshold\0junk", 0, &v));
}

// Setters throw on an unknown name, on a type mismatch and on an output name. An input and an
// output may still share a name.
TEST(RunContextSetup, RejectsUnknownNamesAndWrongTypes) {
  RunContext ctx = MakeContext();
  EXPECT_THROW(ctx.setNumbers(u"Nope", {1}), std::invalid_argument);
  EXPECT_THROW(ctx.setNumbers(u"Negative", {1}), std::invalid_argument);
  EXPECT_THROW(ctx.setNumbers(u"Values", {1}), std::invalid_argument) << "outputs are not set";
  EXPECT_THROW(ctx.setUnnamed(u"Nope"), std::invalid_argument);
  EXPECT_NO_THROW(RunContext({Param(ptFrame, u"input frame")}, {Param(ptFrame, u"input frame")}));
}

// An input and an output of one catalogue name are two parameters: the host
// connects the output under a name of its own and reports it under the
// catalogue name after the run.
TEST(RunContextSetup, KeepsAnInputAndAnOutputOfOneNameApart) {
  // The output list reports a name other than x for the output. Getters by the two names return
  // different storage, and the output's value appears under x through numbers and maxIndex.
  RunContext ctx({Param(ptNumber, u"x")}, {Param(ptNumber, u"x")});
  ctx.setNumbers(u"x", {1});
  void* c = ctx.hostContext();
  const RunContext::ParamList in = ctx.inputList(), out = ctx.outputList();
  char16_t inName[64] = {}, outName[64] = {};
  ASSERT_TRUE(GetParameterName(in.list, in.names, 0, 63, inName));
  ASSERT_TRUE(GetParameterName(out.list, out.names, 0, 63, outName));
  EXPECT_EQ(std::u16string(inName), u"x");
  ASSERT_NE(std::u16string(outName), u"x");
  double *input = nullptr, *output = nullptr;
  ASSERT_TRUE(GetNumber(c, 63, inName, 0, &input));
  ASSERT_TRUE(GetNumber(c, 63, outName, 0, &output));
  ASSERT_NE(input, output);
  EXPECT_EQ(*input, 1);
  *output = 5;
  EXPECT_EQ(ctx.numbers(u"x"), std::vector<double>{5});
  EXPECT_EQ(ctx.maxIndex(u"x"), 0);
}

// OpenMP workers call getters, output growth and warnings at the same time.
TEST(ContextLocking, ConcurrentGettersGrowthAndWarnings) {
  // Each of the eight threads writes its own band of 200 indices into Values. The array must end
  // with 1600 elements where v[i] == i, so growth by other threads must neither lose writes nor
  // move storage under a writer. Each iteration also adds one warning and one drawing, giving
  // exactly 1600 of each.
  RunContext ctx = MakeContext();
  ctx.setNumbers(u"Threshold", {1});
  void* c = ctx.hostContext();
  constexpr int kThreads = 8, kPerThread = 200;
  std::vector<std::thread> pool;
  for (int t = 0; t < kThreads; ++t) {
    pool.emplace_back([c, t] {
      for (int i = 0; i < kPerThread; ++i) {
        double* v = nullptr;
        if (GetNumber(c, kNameHi, u"Values", t * kPerThread + i, &v)) *v = t * kPerThread + i;
        double* in = nullptr;
        GetNumber(c, kNameHi, u"Threshold", 0, &in);
        AddWarning(c, 255, u"w");
        DrawLine(c, 0, 0, 1, 1, 1, GetDrawColor(c, 1));
      }
    });
  }
  for (auto& th : pool) th.join();
  std::vector<double> v = ctx.numbers(u"Values");
  ASSERT_EQ(v.size(), static_cast<size_t>(kThreads * kPerThread));
  for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], static_cast<double>(i));
  EXPECT_EQ(ctx.warnings().size(), static_cast<size_t>(kThreads * kPerThread));
  EXPECT_EQ(ctx.drawList().size(), static_cast<size_t>(kThreads * kPerThread));
}

}  // namespace
