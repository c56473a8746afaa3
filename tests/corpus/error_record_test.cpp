// The comparison of a family's right answers' errors with their record: what
// fails, what CORPUS_RECORD=1 writes, and the record read back as written.
#include "error_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

using corpus::Errors;

// Matches the picture's name between spaces, as CompareErrors writes "family name (variation): ".
bool Names(const std::vector<std::string>& messages, const std::string& picture) {
  return std::any_of(messages.begin(), messages.end(),
                     [&](const std::string& m) { return m.find(" " + picture + " ") != std::string::npos; });
}

// The place measure has a margin of 0.1 and a share of 10 %; the angle measure has a margin of
// 0.05 and a share of 20 %.
const std::vector<corpus::Precision> kPrecision = {{"place", 0.1, 0.1}, {"angle", 0.05, 0.2}};

TEST(ErrorRecord, EachErrorAgainstItsOwnRecordAndMargin) {
  // The place recorded, the place measured, whether a fault is expected, and the place the kept
  // record must hold.
  struct Row {
    const char* name;
    double wasPlace, nowPlace;
    bool fault;
    double keptPlace;
  };
  // The angle stays put: each row is about its place.
  const std::vector<Row> rows = {
      {"same", 0.3, 0.3, false, 0.3},
      {"within_margin", 0.3, 0.4, false, 0.3},
      {"past_margin", 0.3, 0.401, true, 0.3},
      {"within_share", 2.0, 2.2, false, 2.0},
      {"past_share", 2.0, 2.201, true, 2.0},
      {"fallen", 0.5, 0.2, false, 0.2},
      {"rounded_away", 0.3, 0.4004, false, 0.3},
  };
  // Each row gets a case, a record and a measurement. The angle is 1 in both, so it never faults.
  std::vector<corpus::Case> cases;
  std::map<std::string, Errors> recorded, measured;
  for (const Row& r : rows) {
    cases.push_back({"f", {{"name", r.name}, {"variation", "v"}, {"truth", "T"}}});
    recorded[r.name] = {{"place", r.wasPlace}, {"angle", 1}};
    measured[r.name] = {{"place", r.nowPlace}, {"angle", 1}};
  }
  // Not right now: its record stays (the verdicts report the loss).
  cases.push_back({"f", {{"name", "lost"}, {"variation", "v"}, {"truth", "T"}}});
  recorded["lost"] = {{"place", 0.1}, {"angle", 0.1}};
  // Measured with no record: reported stale, and its measured errors are kept as they are.
  cases.push_back({"f", {{"name", "unrecorded"}, {"variation", "v"}, {"truth", "T"}}});
  measured["unrecorded"] = {{"place", 0.7}, {"angle", 0.2}};
  // The angle is recorded but no longer measured: a fault, with the recorded angle kept.
  cases.push_back({"f", {{"name", "unmeasured_angle"}, {"variation", "v"}, {"truth", "T"}}});
  recorded["unmeasured_angle"] = {{"place", 0.1}, {"angle", 0.1}};
  measured["unmeasured_angle"] = {{"place", 0.1}};
  // An angle record of 1 allows max(0.05, 0.2) = 0.2, so up to 1.2. A measured 1.21 faults, and
  // the record of 1 stays.
  cases.push_back({"f", {{"name", "angle_grown"}, {"variation", "v"}, {"truth", "T"}}});
  recorded["angle_grown"] = {{"place", 0.1}, {"angle", 1}};
  measured["angle_grown"] = {{"place", 0.1}, {"angle", 1.21}};
  // A record with no case: reported stale and dropped from `keep`.
  recorded["gone"] = {{"place", 0.1}, {"angle", 0.1}};

  const corpus::ErrorReview review = corpus::CompareErrors("f", kPrecision, cases, measured, recorded);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Names(review.faults, r.name), r.fault);
    EXPECT_DOUBLE_EQ(review.keep.at(r.name).at("place"), r.keptPlace);
  }
  // Only the "fallen" row falls, 0.2 below 0.5. In "rounded_away", 0.4004 rounds to 0.4, which
  // equals its bound and does not fault.
  EXPECT_EQ(review.fallen, 1);
  EXPECT_TRUE(std::any_of(review.faults.begin(), review.faults.end(), [](const std::string& m) {
    return m.find("place error 0.401, recorded 0.300 (at most 0.400)") != std::string::npos;
  }));
  EXPECT_TRUE(Names(review.faults, "unmeasured_angle"));
  EXPECT_TRUE(Names(review.faults, "angle_grown"));
  EXPECT_EQ(review.keep.at("angle_grown").at("angle"), 1);
  EXPECT_FALSE(Names(review.faults, "lost"));
  EXPECT_EQ(review.keep.at("lost").at("place"), 0.1);
  EXPECT_TRUE(Names(review.stale, "unrecorded"));
  EXPECT_EQ(review.keep.at("unrecorded").at("place"), 0.7);
  EXPECT_TRUE(std::any_of(review.stale.begin(), review.stale.end(),
                          [](const std::string& m) { return m.find("picture gone,") != std::string::npos; }));
  EXPECT_FALSE(review.keep.count("gone"));
}

// The cases run b, a, c. Case c has no errors, so it gets no row. Case a's 0.12345 is written as
// 0.123. Case b's empty angle cell reads back as absent.
TEST(ErrorRecord, ReadsBackWhatItWrites) {
  const std::string path = ::testing::TempDir() + "/errors.tsv";
  std::vector<corpus::Case> cases = {{"f", {{"name", "b"}}}, {"f", {{"name", "a"}}}, {"f", {{"name", "c"}}}};
  const std::map<std::string, Errors> errors = {{"a", {{"place", 0.12345}, {"angle", 2}}}, {"b", {{"place", 1.5}}}};
  ASSERT_TRUE(corpus::WriteErrors(path, kPrecision, cases, errors));
  std::string error;
  const std::map<std::string, Errors> read = corpus::ReadErrors(path, &error);
  EXPECT_EQ(error, "");
  const std::map<std::string, Errors> expected = {{"a", {{"place", 0.123}, {"angle", 2}}}, {"b", {{"place", 1.5}}}};
  EXPECT_EQ(read, expected);
  // Removes the temporary file so that later runs start without it.
  std::remove(path.c_str());
}

}  // namespace
