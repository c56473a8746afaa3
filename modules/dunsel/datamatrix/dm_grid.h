// The module grid of a located symbol as a plane seen in perspective: the
// projective map from module coordinates to the frame fitted to the
// corners and the clock tracks' module centres.
#pragma once

#include "dm_symbol.h"

namespace dunsel {

// Module coordinates (u along corner 0 to 1, v along corner 0 to 2, one unit
// a module, (0, 0) the outer corner of the L's vertex) to frame points.
struct ModuleGrid {
  double h[9];
  void map(double u, double v, double& x, double& y) const;
};

// The grid that maps the module corners (0, 0), (cols, 0), (0, rows) and
// (cols, rows) onto the corners x, y 0 to 3; false when they are degenerate.
bool GridFromCorners(const float x[4], const float y[4], int cols, int rows, ModuleGrid& grid);

// Fits the grid to the corners and every clock point by least squares,
// fitting again without the points that stray more than half a module;
// false when the tracks hold too few points or the fit is degenerate.
bool FitModuleGrid(const SymbolCandidate& c, const DmSize& size, ModuleGrid& grid);

}  // namespace dunsel
