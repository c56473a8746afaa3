// The projective module grid of a located symbol: fitted to the corners and
// clock points of a symbol seen in perspective, it finds every module centre,
// and a clock point a run's split moved does not pull it away.
#include <gtest/gtest.h>

#include <cmath>

#include "datamatrix/dm_grid.h"

namespace {

using dunsel::DmSize;
using dunsel::FindSymbolSize;
using dunsel::ModuleGrid;
using dunsel::SymbolCandidate;

// The candidate a location would make of a symbol whose module coordinates
// map to the frame by `truth`; the column track's point `strayAt` (when not
// -1) is moved a module and a half along the track.
SymbolCandidate Located(const ModuleGrid& truth, const DmSize& size, int strayAt) {
  SymbolCandidate c;
  const double cu[4] = {0, double(size.cols), 0, double(size.cols)};
  const double cv[4] = {0, 0, double(size.rows), double(size.rows)};
  for (int k = 0; k < 4; ++k) {
    double x, y;
    truth.map(cu[k], cv[k], x, y);
    c.cornerX[k] = static_cast<float>(x);
    c.cornerY[k] = static_cast<float>(y);
  }
  for (int k = 0; k < size.cols; ++k) {
    double x, y;
    truth.map(k + 0.5 + (k == strayAt ? 1.5 : 0), size.rows - 0.5, x, y);
    c.columnX[k] = static_cast<float>(x);
    c.columnY[k] = static_cast<float>(y);
  }
  for (int k = 0; k < size.rows; ++k) {
    double x, y;
    truth.map(size.cols - 0.5, k + 0.5, x, y);
    c.rowX[k] = static_cast<float>(x);
    c.rowY[k] = static_cast<float>(y);
  }
  c.columnPoints = size.cols;
  c.rowPoints = size.rows;
  return c;
}

TEST(DataMatrixModuleGrid, FitsEveryModuleCentreUnderPerspective) {
  struct Case {
    const char* what;
    int rows, cols;
    ModuleGrid truth;
    int strayAt;
  };
  const Case cases[] = {
      {"upright, 4 px", 24, 24, {{4, 0, 100, 0, 4, 80, 0, 0, 1}}, -1},
      {"turned, 3 px", 16, 16, {{2.6, -1.5, 200, 1.5, 2.6, 50, 0, 0, 1}}, -1},
      {"steep perspective", 22, 22, {{5, 0.8, 120, -0.6, 4.2, 90, 0.004, -0.006, 1}}, -1},
      {"rectangle in perspective", 16, 36, {{3.5, 0.4, 60, 0.2, 3.1, 200, -0.003, 0.005, 1}}, -1},
      {"a stray clock point", 20, 20, {{4.5, 1, 100, -1, 4.5, 100, 0.003, 0.004, 1}}, 7},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    const DmSize* size = FindSymbolSize(t.rows, t.cols);
    ASSERT_NE(size, nullptr);
    const SymbolCandidate c = Located(t.truth, *size, t.strayAt);
    ModuleGrid fit;
    ASSERT_TRUE(dunsel::FitModuleGrid(c, *size, fit));
    double worst = 0;
    for (int row = 0; row < t.rows; ++row)
      for (int col = 0; col < t.cols; ++col) {
        double x, y, fx, fy;
        t.truth.map(col + 0.5, row + 0.5, x, y);
        fit.map(col + 0.5, row + 0.5, fx, fy);
        worst = std::max(worst, std::hypot(fx - x, fy - y));
      }
    EXPECT_LT(worst, 0.05);
  }
}

TEST(DataMatrixModuleGrid, TracksShortOfTheSizeFitNothing) {
  const DmSize* size = FindSymbolSize(20, 20);
  SymbolCandidate c = Located({{4, 0, 100, 0, 4, 80, 0, 0, 1}}, *size, -1);
  c.rowPoints = size->rows - 2;
  ModuleGrid fit;
  EXPECT_FALSE(dunsel::FitModuleGrid(c, *size, fit));
}

}  // namespace
