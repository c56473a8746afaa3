// Geometry operations on points and lines, through the exported interface.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cpu_time.h"
#include "module_run.h"

namespace {

using module_test::CallsOf;
using module_test::MethodRun;
using talvix::ToUtf8;

// Used only by Dir, to turn degrees into radians.
constexpr double kPi = 3.14159265358979323846;
// The text lines_intersection fails with when it reports no cross point. The table expects it for
// nearly parallel lines and for a zero-length line.
const std::u16string kNoCross = u"Cross point does not exist for this couple of lines";

// A unit line from the origin at the given angle, so that angle_lines cases depend only on
// direction. For example, Dir(30) ends at about (0.866, 0.5).
TLine Dir(double degrees) { return {0, 0, std::cos(degrees * kPi / 180), std::sin(degrees * kPi / 180)}; }

// One row of the parameterised table. For point inputs only x0 and y0 of each TLine are read, and
// the end point is ignored.
struct PairCase {
  std::string name;
  std::string id;
  std::vector<TLine> l1, l2;     // lines (or points as x0, y0) of the two inputs
  std::vector<double> expected;  // x, y per element, or one number per element
  std::u16string error = {};     // empty: success
};

// gtest prints a parameter through PrintTo. Printing only the name keeps failure messages short
// instead of dumping the struct's bytes.
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class Operations : public ::testing::TestWithParam<PairCase> {};

// Keeps x0 and y0 of each line and drops its end, so one TLine list can hold either points or
// lines.
std::vector<TPoint> AsPoints(const std::vector<TLine>& v) {
  std::vector<TPoint> p;
  for (const TLine& l : v) p.push_back({l.x0, l.y0});
  return p;
}

// The method's first two inputs, points or lines, from the two lists.
void SetFirstTwo(MethodRun& run, const std::vector<TLine>& first, const std::vector<TLine>& second) {
  // Reads the method's catalogue inputs so the same lists serve both point and line methods. Only
  // the first two inputs are considered, and one of neither type, such as a flag, is left unset.
  // This lets a one-line method ignore the second list.
  const auto& in = run.mod.catalogue().methods[run.index].inputs;
  for (size_t k = 0; k < 2 && k < in.size(); ++k) {
    const std::vector<TLine>& v = k == 0 ? first : second;
    if (in[k].type == ptPoint) run.ctx.setPoints(in[k].name, AsPoints(v));
    if (in[k].type == ptLine) run.ctx.setLines(in[k].name, v);
  }
}

TEST_P(Operations, ClosedForms) {
  const PairCase& c = GetParam();
  MethodRun run("quisto", c.id);
  const auto& in = run.mod.catalogue().methods[run.index].inputs;
  const auto& outName = run.mod.catalogue().methods[run.index].outputs[0].name;
  // Only the first input decides between points and lines. Its list is set unconditionally, so
  // every method in the table needs at least one input.
  const bool pointIn0 = in[0].type == ptPoint;
  if (pointIn0) {
    run.ctx.setPoints(in[0].name, AsPoints(c.l1));
  } else {
    run.ctx.setLines(in[0].name, c.l1);
  }
  // The second input is set only if the method has one. For midpoint and length, l2 is never read.
  if (in.size() > 1 && in[1].type == ptLine) run.ctx.setLines(in[1].name, c.l2);
  if (in.size() > 1 && in[1].type == ptPoint) run.ctx.setPoints(in[1].name, AsPoints(c.l2));
  const talvix::RunResult r = run();
  // A non-empty error marks a row expected to fail. The output is not inspected then, so these
  // rows leave expected empty.
  if (!c.error.empty()) {
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
    return;
  }
  ASSERT_TRUE(r.ok) << ToUtf8(r.error);
  std::vector<double> got;
  // Point outputs are flattened to x, y pairs, so lines_intersection rows list two numbers per
  // cross point. Every other output is read as plain numbers.
  if (run.ctx.typeOf(outName) == ptPoint) {
    for (const TPoint& p : run.ctx.points(outName)) got.insert(got.end(), {p.x, p.y});
  } else {
    got = run.ctx.numbers(outName);
  }
  ASSERT_EQ(got.size(), c.expected.size());
  // The index is streamed so a failure names the element that differs.
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-9) << i;
}

// Expected by distance_line_off. The line through (-1,1) and (1,-1) passes through the origin at
// right angles to the direction of (2,2), so the distance is |(2,2)| = sqrt(8) = 2√2.
const double kSqrt2 = std::sqrt(2.0);

// Worked rows: steep_crossing_flat_slope equates y=20x with y=4+0.2x, giving x=4/19.8≈0.20202 and
// y≈4.0404. angle_lines yields first minus second without reducing it, so 30−10=20 and
// −170−170=−340. three_against_one reuses the single origin for all three points, giving 5, 10 and
// 1. one_against_two_lines likewise reuses its one line, giving crosses (5,0) and (7,0).
// both_empty succeeds with no output.
INSTANTIATE_TEST_SUITE_P(
    Table, Operations,
    ::testing::Values(
        PairCase{"flat_and_steep", "lines_intersection", {{0, 0, 10, 0}}, {{5, -5, 5, 5}}, {5, 0}},
        PairCase{"steep_and_flat", "lines_intersection", {{5, -5, 5, 5}}, {{0, 0, 10, 0}}, {5, 0}},
        PairCase{"two_flat", "lines_intersection", {{0, 0, 10, 10}}, {{0, 10, 10, 0}}, {5, 5}},
        PairCase{"two_steep", "lines_intersection", {{0, 0, 1, 10}}, {{2, 0, 1, 10}}, {1, 10}},
        PairCase{"steep_crossing_flat_slope",
                 "lines_intersection",
                 {{0, 0, 1, 20}},
                 {{0, 4, 10, 6}},
                 {0.2020202020202, 4.04040404040404}},
        PairCase{"slopes_1_00_and_1_04", "lines_intersection", {{0, 0, 10, 10}}, {{0, 1, 10, 11.4}}, {}, kNoCross},
        PairCase{"two_nearly_horizontal", "lines_intersection", {{0, 0, 100, 0.5}}, {{0, 5, 100, 5.9}}, {}, kNoCross},
        PairCase{"mixed_nearly_parallel", "lines_intersection", {{0, 0, 1, 9.9}}, {{0, 0, 0.995, 10}}, {}, kNoCross},
        PairCase{"zero_length_line", "lines_intersection", {{3, 3, 3, 3}}, {{0, 0, 10, 0}}, {}, kNoCross},
        PairCase{"angle_not_reduced", "angle_lines", {Dir(-170)}, {Dir(170)}, {-340}},
        PairCase{"angle_plain", "angle_lines", {Dir(30)}, {Dir(10)}, {20}},
        PairCase{"midpoint", "midpoint", {{1, 2, 5, -6}}, {}, {3, -2}},
        PairCase{"length", "length", {{1, 1, 4, 5}}, {}, {5}},
        PairCase{"distance", "distance", {{1, 1, 0, 0}}, {{-2, 5, 0, 0}}, {5}},
        PairCase{"distance_line", "distance_line", {{0, 0, 0, 0}}, {{-1, 1, 1, -1}}, {0}},
        PairCase{"distance_line_off", "distance_line", {{2, 2, 0, 0}}, {{-1, 1, 1, -1}}, {2 * kSqrt2}},
        PairCase{"distance_zero_length_line", "distance_line", {{4, 5, 0, 0}}, {{1, 1, 1, 1}}, {5}},
        // The shorter input keeps its last element.
        PairCase{
            "three_against_one", "distance", {{3, 4, 0, 0}, {6, 8, 0, 0}, {0, 1, 0, 0}}, {{0, 0, 0, 0}}, {5, 10, 1}},
        PairCase{"one_against_two_lines",
                 "lines_intersection",
                 {{0, 0, 10, 0}},
                 {{5, -5, 5, 5}, {7, -1, 7, 1}},
                 {5, 0, 7, 0}},
        PairCase{"both_empty", "distance", {}, {}, {}}),
    [](const auto& info) { return info.param.name; });

// An empty line input still succeeds. The Center output is sized to nothing, which maxIndex
// reports as -1.
TEST(Operations, EmptyArraysSizeTheOutputAndSucceed) {
  MethodRun run("quisto", "midpoint");
  run.ctx.setLines(u"Input line", {});
  const auto r = run();
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(run.ctx.maxIndex(u"Center"), -1);
}

// Only the first line is set. The run fails, and the text quotes the missing input's catalogue
// name.
TEST(Operations, UnconnectedInputNamesItselfInTheText) {
  MethodRun run("quisto", "lines_intersection");
  run.ctx.setLines(u"Input line 1", {{0, 0, 1, 1}});
  const auto r = run();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, u"error: Cannot get input line \"Input line 2\"");
}

// An input the host leaves unconnected has no name from the host: the text
// names it by the catalogue.
TEST(Operations, UnnamedInputIsNamedByTheCatalogue) {
  // The text depends on the input's type: point inputs read "input point(s)" and line inputs read
  // "input line", each followed by the quoted name.
  const struct Case {
    const char* id;
    const char16_t* unnamed;
    std::u16string text;
  } cases[] = {
      {"distance", u"Input point 2", u"error: Cannot get input point(s) \"Input point 2\""},
      {"distance", u"Input point 1", u"error: Cannot get input point(s) \"Input point 1\""},
      {"distance_line", u"Input point", u"error: Cannot get input point(s) \"Input point\""},
      {"distance_line", u"Input line", u"error: Cannot get input line \"Input line\""},
      {"length", u"Input line", u"error: Cannot get input line \"Input line\""},
      {"angle_lines", u"Input line 2", u"error: Cannot get input line \"Input line 2\""},
      {"aggregate_points", u"Input points 1", u"error: Cannot get input point(s) \"Input points 1\""},
      {"add_point", u"Input points", u"error: Cannot get input point(s) \"Input points\""},
  };
  // Every point and line input first gets one valid element, so the only failure left is the one
  // input made unnamed.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + ToUtf8(c.unnamed));
    MethodRun run("quisto", c.id);
    for (const auto& in : run.mod.catalogue().methods[run.index].inputs) {
      if (in.type == ptPoint) run.ctx.setPoints(in.name, {{1, 2}});
      if (in.type == ptLine) run.ctx.setLines(in.name, {{0, 0, 3, 4}});
    }
    run.ctx.setUnnamed(c.unnamed);
    const auto r = run();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.text);
  }
}

// Coordinates near the double range: hypot keeps the distances finite where
// squares would overflow; what is still not finite is refused with a text.
TEST(Operations, DistancesOfHugeCoordinates) {
  const double inf = INFINITY;
  // The error defaults to the finite-distance text. Only the rows with a non-finite coordinate
  // override it, with a text naming the input.
  const struct Case {
    const char* id;
    std::vector<TLine> first, second;  // points as x0, y0
    double expected;                   // NaN: refused
    std::u16string error = u"error: Cannot calculate a finite distance of these coordinates";
  } cases[] = {
      {"length", {{1e300, 0, -1e300, 0}}, {}, 2e300},
      {"length", {{0, 0, 3e300, 4e300}}, {}, 5e300},
      {"distance", {{-3e300, 0, 0, 0}}, {{0, 4e300, 0, 0}}, 5e300},
      {"distance_line", {{0, 1e300, 0, 0}}, {{-1e300, 0, 1e300, 0}}, 1e300},
      {"distance_line", {{5, 1e300, 0, 0}}, {{0, 0, 0, 1e-300}}, 5},
      {"length", {{-1e308, 0, 1e308, 0}}, {}, NAN},
      {"distance", {{-1e308, 0, 0, 0}}, {{1e308, 0, 0, 0}}, NAN},
      {"distance", {{NAN, 0, 0, 0}}, {{1, 0, 0, 0}}, NAN, u"error: Input is not a finite number \"Input point 1\""},
      {"distance_line", {{0, 1, 0, 0}}, {{-1.5e308, 0, 1.5e308, 1}}, NAN},
      {"distance_line", {{inf, 1, 0, 0}}, {{0, 0, 1, 0}}, NAN, u"error: Input is not a finite number \"Input point\""},
  };
  // Worked numbers: for (0,0)–(3e300,4e300), squaring gives 9e600 and 16e600, beyond the double
  // maximum of about 1.8e308, yet the length is 5e300. A span from −1e308 to 1e308 is 2e308, which
  // is not representable, so it is refused. The line from (0,0) to (0,1e-300) is still the x=0
  // axis, giving distance 5.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " expecting " + std::to_string(c.expected));
    MethodRun run("quisto", c.id);
    SetFirstTwo(run, c.first, c.second);
    const auto r = run();
    // A NaN expected marks a refused row, and the run's text must equal that row's error.
    if (std::isnan(c.expected)) {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.error, c.error);
      continue;
    }
    ASSERT_TRUE(r.ok) << ToUtf8(r.error);
    const auto got = run.ctx.numbers(run.mod.catalogue().methods[run.index].outputs[0].name);
    ASSERT_EQ(got.size(), 1u);
    // The tolerance is relative to the expected value, since a fixed absolute one means nothing at
    // 1e300.
    EXPECT_NEAR(got[0], c.expected, 1e-12 * c.expected);
  }
}

// A coordinate that is not finite is refused with the name of its input,
// by every method, whichever element holds it; finite coordinates whose
// result leaves the double (or, for the mass centre, the single) range are
// refused too rather than answered as infinities.
TEST(Operations, NotFiniteCoordinatesAreRefused) {
  // element is the index within the named input that receives the bad value. Point inputs hold
  // three elements and line or number inputs two, so indices stay within those sizes.
  const struct Case {
    const char* id;
    const char16_t* input;  // the input holding the bad value
    int element;
  } cases[] = {
      {"midpoint", u"Input line", 0},
      {"length", u"Input line", 1},
      {"distance", u"Input point 2", 0},
      {"distance_line", u"Input line", 0},
      {"lines_intersection", u"Input line 1", 0},
      {"lines_intersection", u"Input line 2", 1},
      {"angle_lines", u"Input line 2", 0},
      {"aggregate_points", u"Input points 1", 1},
      {"aggregate_points", u"Input points 2", 0},
      {"add_point", u"Input points", 1},
      {"add_point", u"Coordinate X", 0},
      {"add_point", u"Coordinate Y", 1},
      {"mass_center", u"Input points", 2},
      {"fit_line", u"Input points", 1},
      {"fit_circle", u"Input points", 2},
  };
  // NaN, +inf and −inf are each injected into every case in turn.
  for (const double bad : {double(NAN), double(INFINITY), -double(INFINITY)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.id) + " " + ToUtf8(c.input) + " " + std::to_string(bad));
      MethodRun run("quisto", c.id);
      // All inputs get finite data, and only the named input is poisoned: y of a point, x1 of a
      // line, or the number itself. Which list a line input gets depends on whether its name ends
      // in "2".
      for (const auto& in : run.mod.catalogue().methods[run.index].inputs) {
        const bool poisoned = in.name == c.input;
        if (in.type == ptPoint) {
          std::vector<TPoint> v = {{1, 2}, {7, 3}, {2, 9}};
          if (poisoned) v[c.element].y = bad;
          run.ctx.setPoints(in.name, v);
        } else if (in.type == ptLine) {
          // Lines of the second input cross those of the first.
          std::vector<TLine> v = in.name.ends_with(u"2") ? std::vector<TLine>{{0, 4, 3, 0}, {0, 0, 9, 1}}
                                                         : std::vector<TLine>{{0, 0, 3, 4}, {5, 0, 1, 9}};
          if (poisoned) v[c.element].x1 = bad;
          run.ctx.setLines(in.name, v);
        } else if (in.type == ptNumber) {
          std::vector<double> v = {4, 6};
          if (poisoned) v[c.element] = bad;
          run.ctx.setNumbers(in.name, v);
        }
      }
      talvix::RunResult r;
      // The refusal must come within 10 CPU seconds, so a non-finite value must not send any
      // method into a long computation.
      EXPECT_LT(test_cost::CpuSecondsOf([&] { r = run(); }), 10.0);
      EXPECT_FALSE(r.ok);
      // The text always quotes the poisoned input's name, whichever element held the bad value.
      EXPECT_EQ(r.error, u"error: Input is not a finite number \"" + std::u16string(c.input) + u"\"");
    }
  }
  const struct Huge {
    const char* id;
    std::vector<TLine> first, second;  // points as x0, y0
    std::u16string error;
  } huge[] = {
      {"lines_intersection",
       {{0, 1e308, 1, 1e308}},
       {{0, -1e308, 1e300, -1e308 + 1e300}},
       u"error: Cannot calculate a finite cross point of these lines"},
      {"mass_center",
       {{1e39, 0, 0, 0}, {0, 0, 0, 0}},
       {},
       u"error: Input coordinates lie beyond the single precision range \"Input points\""},
  };
  for (const Huge& c : huge) {
    SCOPED_TRACE(c.id);
    MethodRun run("quisto", c.id);
    SetFirstTwo(run, c.first, c.second);
    const auto r = run();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
  }
  // The midpoint of ends near the double range stays finite.
  MethodRun mid("quisto", "midpoint");
  // Summing the ends first would give 3.2e308, beyond the double range. The expected 1.6e308 shows
  // the centre is formed without that overflow.
  mid.ctx.setLines(u"Input line", {{1.5e308, -1.5e308, 1.7e308, -1.7e308}});
  ASSERT_TRUE(mid().ok);
  const auto c = mid.ctx.points(u"Center");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_DOUBLE_EQ(c[0].x, 1.6e308);
  EXPECT_DOUBLE_EQ(c[0].y, -1.6e308);
}

// X has three values and Y two, so two points are appended and there are 2+2=4 in all: pts[2] is
// (10,−1) and pts[3] is (20,−2). A single warning names both arrays, and the count output is 4.
TEST(Operations, AddPointWarnsOnceAndAppendsTheShorterCount) {
  MethodRun run("quisto", "add_point");
  run.ctx.setPoints(u"Input points", {{1, 1}, {2, 2}});
  run.ctx.setNumbers(u"Coordinate X", {10, 20, 30});
  run.ctx.setNumbers(u"Coordinate Y", {-1, -2});
  const auto r = run();
  ASSERT_TRUE(r.ok) << ToUtf8(r.error);
  ASSERT_EQ(run.ctx.warnings().size(), 1u);
  EXPECT_EQ(run.ctx.warnings()[0],
            u"Two input arrays (Coordinate X and Coordinate Y) have different number of elements.");
  const auto pts = run.ctx.points(u"Output group of points");
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_EQ(pts[2].x, 10);
  EXPECT_EQ(pts[3].y, -2);
  EXPECT_EQ(run.ctx.numbers(u"Number of points in the output group"), std::vector<double>{4});
}

// Without coordinates to add, the group is the input and its count is
// written all the same.
TEST(Operations, AddPointWithoutCoordinatesCountsTheInput) {
  // Each coordinate input is left unconnected in turn. The other still holds one value, yet
  // nothing is appended.
  for (const char16_t* left : {u"Coordinate X", u"Coordinate Y"}) {
    MethodRun run("quisto", "add_point");
    run.ctx.setPoints(u"Input points", {{1, 1}, {2, 2}});
    run.ctx.setNumbers(u"Coordinate X", {10});
    run.ctx.setNumbers(u"Coordinate Y", {-1});
    run.ctx.setUnnamedInput(left);
    const auto r = run();
    ASSERT_TRUE(r.ok) << ToUtf8(r.error);
    EXPECT_EQ(run.ctx.points(u"Output group of points").size(), 2u);
    EXPECT_EQ(run.ctx.numbers(u"Number of points in the output group"), std::vector<double>{2});
  }
}

// The second group follows the first, so the third point is (3,3) and the count is 3.
TEST(Operations, AggregateJoinsBothGroups) {
  MethodRun run("quisto", "aggregate_points");
  run.ctx.setPoints(u"Input points 1", {{1, 1}});
  run.ctx.setPoints(u"Input points 2", {{2, 2}, {3, 3}});
  ASSERT_TRUE(run().ok);
  const auto pts = run.ctx.points(u"Output group of points");
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[2].x, 3);
  EXPECT_EQ(run.ctx.numbers(u"Number of points in the output group"), std::vector<double>{3});
}

// An empty group is refused. For (0,0), (2,4) and (4,−1) the centre is (6/3, 3/3) = (2,1),
// compared exactly.
TEST(Operations, MassCenterNeedsAPoint) {
  MethodRun run("quisto", "mass_center");
  run.ctx.setPoints(u"Input points", {});
  const auto r = run();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, u"error: There are not enough proper input points for this calculation");
  MethodRun two("quisto", "mass_center");
  two.ctx.setPoints(u"Input points", {{0, 0}, {2, 4}, {4, -1}});
  ASSERT_TRUE(two().ok);
  EXPECT_EQ(two.ctx.points(u"Center")[0].x, 2);
  EXPECT_EQ(two.ctx.points(u"Center")[0].y, 1);
}

// The drawing records: input geometry in role 0, results in role 1, the
// coordinates as text in the run's coordinate system.
TEST(Operations, DrawingRecords) {
  // One Inspection is shared by every run below. Role 0 draws in red and role 1 in green, and the
  // coordinate system has its origin at (10,20).
  talvix::Inspection ins;
  ins.setDrawColor(0, {1, 0, 0, 1});
  ins.setDrawColor(1, {0, 1, 0, 1});
  ins.setCoordinateSystem({10, 20, 0});
  {
    // The midpoint of (0,0)–(10,20) is (5,10). It is drawn as a circle in role 1, after which the
    // input line is drawn in role 0. The text gives the centre relative to the origin (10,20):
    // 5−10=−5 and 10−20=−10.
    MethodRun run("quisto", "midpoint", &ins);
    run.ctx.setLines(u"Input line", {{0, 0, 10, 20}});
    ASSERT_TRUE(run().ok);
    const auto& list = run.ctx.drawList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].fn, "DrawCircle");
    EXPECT_EQ(list[0].args[0], 5);
    EXPECT_EQ(list[0].args[2], 2.0);
    EXPECT_EQ(list[0].color.G, 1);
    EXPECT_EQ(list[1].fn, "DrawLine");
    EXPECT_EQ(list[1].color.R, 1);
    EXPECT_EQ(list[2].fn, "DrawString");
    EXPECT_EQ(list[2].text, u"[-5.00, -10.00]");
    EXPECT_EQ(list[2].args[1], 5 - 30);
  }
  ins.clearDrawList();
  {
    // With Show results on, one dimension is drawn, labelled 5.00 for the 3-4-5 line.
    MethodRun run("quisto", "length", &ins);
    run.ctx.setLines(u"Input line", {{0, 0, 3, 4}});
    run.ctx.setFlags(u"Show results", {true});
    ASSERT_TRUE(run().ok);
    const auto dims = CallsOf(run.ctx.drawList(), "DrawDimension");
    ASSERT_EQ(dims.size(), 1u);
    EXPECT_EQ(dims[0].text, u"5.00");
  }
  ins.clearDrawList();
  {
    MethodRun run("quisto", "distance", &ins);
    run.ctx.setPoints(u"Input point 1", {{0, 0}});
    run.ctx.setPoints(u"Input point 2", {{0, 1}});
    // With Show results off, nothing at all is drawn, not even the input points.
    run.ctx.setFlags(u"Show results", {false});
    ASSERT_TRUE(run().ok);
    EXPECT_TRUE(run.ctx.drawList().empty());
  }
  // At drawing level 0 both input lines are still drawn, but no coordinate text is.
  ins.setDrawingLevel(0);
  {
    MethodRun run("quisto", "lines_intersection", &ins);
    run.ctx.setLines(u"Input line 1", {{0, 0, 10, 0}});
    run.ctx.setLines(u"Input line 2", {{5, -5, 5, 5}});
    ASSERT_TRUE(run().ok);
    EXPECT_EQ(CallsOf(run.ctx.drawList(), "DrawLine").size(), 2u);
    EXPECT_TRUE(CallsOf(run.ctx.drawList(), "DrawString").empty());  // no texts at level 0
  }
  ins.clearDrawList();
  // At level 2 each input point is drawn as a circle, and so is the centre.
  ins.setDrawingLevel(2);
  {
    MethodRun run("quisto", "mass_center", &ins);
    run.ctx.setPoints(u"Input points", {{0, 0}, {2, 2}});
    ASSERT_TRUE(run().ok);
    EXPECT_EQ(CallsOf(run.ctx.drawList(), "DrawCircle").size(), 3u);  // two points and the centre
  }
}

// Neither 12345 nor a handle already destroyed is a live instance, so both runs are refused.
// DoneMethod on the unknown handle must return without freeing anything.
TEST(Operations, HandleThatIsNoInstanceIsRefused) {
  talvix::Module& m = module_test::Load("quisto");
  talvix::RunContext ctx(m, 8);
  ctx.setPoints(u"Input points", {{0, 0}, {1, 1}});
  const auto r = ctx.run(12345);
  EXPECT_FALSE(r.ok);
  m.exports().DoneMethod(12345);  // ignored, not freed
  const intptr_t fit = m.create(8);
  m.destroy(fit);
  EXPECT_FALSE(ctx.run(fit).ok);  // a released fit is no instance either
}

}  // namespace
