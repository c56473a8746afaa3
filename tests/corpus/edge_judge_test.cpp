// The edge judge: an optional step ("x,y,polarity?") may be found or not,
// but a found edge must still meet a step of its polarity.
#include "edge_judge.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The places and polarities of one run, paired by index as JudgeEdges reads them.
struct Found {
  std::vector<TPoint> places;
  std::vector<double> polarities;
};

TEST(EdgeJudge, OptionalStepsMayBeFoundOrNot) {
  const std::vector<corpus::Edge> truth = corpus::ParseEdges("10,10,1;50,10,-1?");
  const struct {
    const char* what;
    Found found;
    corpus::Verdict verdict;
  } cases[] = {
      {"the required step only", {{{10.5, 10}}, {1}}, corpus::Verdict::kRight},
      {"both, in any order", {{{51, 10}, {10, 11}}, {-1, 1}}, corpus::Verdict::kRight},
      {"the optional step of the wrong polarity", {{{10, 10}, {50, 10}}, {1, 1}}, corpus::Verdict::kWrong},
      {"the optional step out of place", {{{10, 10}, {53, 10}}, {1, -1}}, corpus::Verdict::kWrong},
      {"the optional step only", {{{50, 10}}, {-1}}, corpus::Verdict::kWrong},
      {"a step found twice", {{{10, 10}, {11, 10}}, {1, 1}}, corpus::Verdict::kWrong},
      {"nothing", {{}, {}}, corpus::Verdict::kNone},
  };
  for (const auto& c : cases) {
    std::string answer;
    // The tolerance is 2 px. At x 53 the edge is 3 px from the optional step and is left over. In
    // "a step found twice", the second rising edge finds the required step already used and the
    // optional step of the other polarity, so it is left over too.
    EXPECT_EQ(corpus::JudgeEdges(true, c.found.places, c.found.polarities, truth, 2, &answer), c.verdict) << c.what;
  }
}

// A trailing '?' marks a step optional. A trailing character other than '?', or fewer than three
// numbers, throws.
TEST(EdgeJudge, ReadsTheMarkAndRefusesOthers) {
  const std::vector<corpus::Edge> truth = corpus::ParseEdges("1.5,2,-1;3,4,1?");
  ASSERT_EQ(truth.size(), 2u);
  EXPECT_FALSE(truth[0].optional);
  EXPECT_TRUE(truth[1].optional);
  EXPECT_EQ(truth[1].polarity, 1);
  EXPECT_TRUE(corpus::ParseEdges("none").empty());
  // The '!' is read as the fourth field, and it is not '?'.
  EXPECT_THROW(corpus::ParseEdges("3,4,1!"), std::invalid_argument);
  EXPECT_THROW(corpus::ParseEdges("3,4"), std::invalid_argument);
}

}  // namespace
