// Nothing thrown by a run or a release crosses the C interface.
#include "frame/run_boundary.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace {

TEST(RunBoundary, ThrowsBecomeFalseWithAText) {
  struct Case {
    const char* what;
    int kind;  // 0 answers true, 1 answers false, 2 throws bad_alloc, 3 throws something else
    bool ok;
    std::u16string text;
  };
  // A run's own true or false passes through, and false leaves err empty. A bad_alloc or any other
  // throw becomes false, with a default text that starts with "error: ".
  const Case cases[] = {
      {"true passes", 0, true, u""},
      {"false passes, text left to the run", 1, false, u""},
      {"memory", 2, false, u"error: Not enough memory"},
      {"anything else", 3, false, u"error: Unexpected failure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char16_t err[64] = {};
    // The highest index 63 matches the 64-character err buffer.
    const frame::RunArgs args{nullptr, 0, nullptr, 0, nullptr, 63, err};
    const bool ok = frame::RunGuarded(args, [&] {
      if (c.kind == 2) throw std::bad_alloc();
      if (c.kind == 3) throw std::runtime_error("x");
      return c.kind == 0;
    });
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(std::u16string(err), c.text);
  }
}

TEST(RunBoundary, ModuleWordsItsOwnTexts) {
  char16_t err[64] = {};
  const frame::RunArgs args{nullptr, 0, nullptr, 0, nullptr, 63, err};
  // Texts the module supplies are written as given, with no "error: " prefix. A thrown int counts
  // as any other throw.
  const frame::BoundaryTexts texts{u"Not enough memory", u"Unexpected failure"};
  EXPECT_FALSE(frame::RunGuarded(
      args, []() -> bool { throw std::bad_alloc(); }, texts));
  EXPECT_EQ(std::u16string(err), u"Not enough memory");
  EXPECT_FALSE(frame::RunGuarded(
      args, []() -> bool { throw 1; }, texts));
  EXPECT_EQ(std::u16string(err), u"Unexpected failure");
}

// Counts its own destruction, so the test can see the instance was deleted.
struct Counted {
  int* deleted;
  ~Counted() { ++*deleted; }
};

TEST(RunBoundary, InstanceIsDeletedWhateverItsReleaseThrows) {
  // Release runs once, and the instance is deleted whether or not release throws.
  for (bool throws : {false, true}) {
    int deleted = 0, released = 0;
    frame::DeleteAfter(new Counted{&deleted}, [&](Counted&) {
      ++released;
      if (throws) throw std::runtime_error("release");
    });
    EXPECT_EQ(released, 1);
    EXPECT_EQ(deleted, 1);
  }
  int calls = 0;
  // A null instance is neither released nor deleted.
  frame::DeleteAfter(static_cast<Counted*>(nullptr), [&](Counted&) { ++calls; });
  EXPECT_EQ(calls, 0);
}

}  // namespace
