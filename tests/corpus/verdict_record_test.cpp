// The comparison of a family's verdicts with its record: what fails, what is
// a gain, and what CORPUS_RECORD=1 writes.
#include <gtest/gtest.h>

#include <algorithm>

#include "corpus_runner.h"

namespace {

using corpus::Outcome;
using corpus::Verdict;

// Every outcome is in variation "v", so all rows are compared within one variation.
const Outcome kRight{"v", Verdict::kRight, ""};
const Outcome kNone{"v", Verdict::kNone, ""};
Outcome Wrong(const char* answer) { return {"v", Verdict::kWrong, answer}; }

// The spaces round the name keep "lost" from matching messages about "lost_to_wrong".
bool Names(const std::vector<std::string>& messages, const std::string& picture) {
  return std::any_of(messages.begin(), messages.end(),
                     [&](const std::string& m) { return m.find(" " + picture + " ") != std::string::npos; });
}

TEST(VerdictRecord, EachPictureAgainstItsOwnRecord) {
  // Each row gives the recorded and measured outcome, whether Compare must report a fault or a
  // gain, and the outcome it must keep for the next record.
  struct Row {
    const char* name;
    Outcome was, now;
    bool fault, gain;
    Outcome kept;
  };
  // One variation: a loss and a gain in it do not cancel out.
  const std::vector<Row> rows = {
      {"same", kRight, kRight, false, false, kRight},
      {"lost", kRight, kNone, true, false, kRight},
      {"lost_to_wrong", kRight, Wrong("B"), true, false, kRight},
      {"other_wrong", Wrong("A"), Wrong("B"), true, false, Wrong("A")},
      {"new_wrong", kNone, Wrong("B"), true, false, kNone},
      {"same_wrong", Wrong("A"), Wrong("A"), false, false, Wrong("A")},
      {"gained", kNone, kRight, false, true, kRight},
      {"wrong_to_none", Wrong("A"), kNone, false, true, kNone},
      {"wrong_to_right", Wrong("A"), kRight, false, true, kRight},
  };
  std::vector<corpus::Case> cases;
  std::map<std::string, Outcome> recorded, measured;
  for (const Row& r : rows) {
    cases.push_back({"f", {{"name", r.name}, {"variation", "v"}, {"truth", "T"}}});
    recorded[r.name] = r.was;
    measured[r.name] = r.now;
  }
  // A picture measured but never recorded must be reported as stale, and its new outcome is kept.
  cases.push_back({"f", {{"name", "unrecorded"}, {"variation", "v"}, {"truth", "T"}}});
  measured["unrecorded"] = kRight;
  // A record whose picture is no longer among the cases must be reported as stale and dropped from
  // what is kept.
  recorded["gone"] = kRight;

  const corpus::Review review = corpus::Compare("f", cases, measured, recorded);
  // By the table, a fault keeps the recorded outcome (a loss keeps kRight), while a gain keeps the
  // measured one.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Names(review.faults, r.name), r.fault);
    EXPECT_EQ(Names(review.gains, r.name), r.gain);
    ASSERT_TRUE(review.keep.count(r.name));
    EXPECT_EQ(review.keep.at(r.name).verdict, r.kept.verdict);
    EXPECT_EQ(review.keep.at(r.name).answer, r.kept.answer);
  }
  // A fault's message quotes the new wrong answer together with the truth.
  EXPECT_TRUE(std::any_of(review.faults.begin(), review.faults.end(), [](const std::string& m) {
    return m.find("new wrong answer \"B\", truth \"T\"") != std::string::npos;
  }));
  EXPECT_TRUE(Names(review.stale, "unrecorded"));
  EXPECT_EQ(review.keep.at("unrecorded").verdict, Verdict::kRight);
  EXPECT_TRUE(std::any_of(review.stale.begin(), review.stale.end(),
                          [](const std::string& m) { return m.find("picture gone ") != std::string::npos; }));
  EXPECT_FALSE(review.keep.count("gone"));
}

}  // namespace
