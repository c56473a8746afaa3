// A case's "inputs" cell, "name=v[,v...];name=...", set on a run by each
// input's type: flags, points, rectangular regions, colours and numbers; and
// a region cell of its own.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "corpus_runner.h"
#include "module_run.h"

namespace corpus {

inline void SetInputs(module_test::MethodRun& op, const std::string& cells) {
  std::istringstream in(cells);
  std::string cell;
  while (std::getline(in, cell, ';')) {
    const size_t eq = cell.find('=');
    std::vector<double> v;
    std::istringstream list(cell.substr(eq + 1));
    std::string item;
    while (std::getline(list, item, ',')) v.push_back(std::stod(item));
    const std::u16string name = talvix::ToU16(cell.substr(0, eq));
    switch (op.ctx.typeOf(name)) {
      case ptFlag:
        op.ctx.setFlags(name, {v[0] != 0});
        break;
      case ptPoint:
        op.ctx.setPoints(name, {TPoint{v[0], v[1]}});
        break;
      case ptRectangularRegion:
        op.ctx.setRegions(name, {TRectangularRegion{v[0], v[1], v[2], v[3], v[4]}});
        break;
      case ptColor:
        op.ctx.setColors(name, {TColor{v[0], v[1], v[2], 1}});
        break;
      default:
        op.ctx.setNumbers(name, v);
    }
  }
}

// A region cell "cx,cy,w,h,angle"; false (r untouched) when the cell is not
// one, as an empty cell of a case without a region.
inline bool RegionCell(const std::string& cell, TRectangularRegion* r) {
  TRectangularRegion g{};
  if (std::sscanf(cell.c_str(), "%lf,%lf,%lf,%lf,%lf", &g.cx, &g.cy, &g.width, &g.height, &g.angle) != 5) return false;
  *r = g;
  return true;
}

}  // namespace corpus
