// A projective map fitted by least squares to the corners and the clock
// points: under perspective the module rows converge, so rows drawn parallel
// to the mean side miss the far modules by a good part of one.
#include "dm_grid.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace dunsel {

namespace {

struct Match {
  double u, v, x, y;
};

// Solves the 8 x 8 system a x = b in place (partial pivoting); false when
// singular.
bool Solve8(double a[8][8], double b[8], double x[8]) {
  for (int col = 0; col < 8; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 8; ++r)
      if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
    if (!(std::abs(a[pivot][col]) > 1e-12)) return false;
    std::swap(a[col], a[pivot]);
    std::swap(b[col], b[pivot]);
    for (int r = col + 1; r < 8; ++r) {
      const double f = a[r][col] / a[col][col];
      for (int k = col; k < 8; ++k) a[r][k] -= f * a[col][k];
      b[r] -= f * b[col];
    }
  }
  for (int r = 7; r >= 0; --r) {
    double s = b[r];
    for (int k = r + 1; k < 8; ++k) s -= a[r][k] * x[k];
    x[r] = s / a[r][r];
  }
  return true;
}

// The map fitted to the kept matches, in coordinates normalised about their
// centre (u, v by the symbol's size) so that the system stays well
// conditioned.
bool Fit(const std::vector<Match>& m, const std::vector<char>& keep, double su, double sv, ModuleGrid& g) {
  double cx = 0, cy = 0, n = 0;
  for (size_t i = 0; i < m.size(); ++i)
    if (keep[i]) cx += m[i].x, cy += m[i].y, ++n;
  if (n < 6) return false;
  cx /= n, cy /= n;
  double spread = 0;
  for (size_t i = 0; i < m.size(); ++i)
    if (keep[i]) spread += std::hypot(m[i].x - cx, m[i].y - cy);
  const double s = spread > 0 ? n / spread : 1;
  double a[8][8] = {}, b[8] = {};
  for (size_t i = 0; i < m.size(); ++i) {
    if (!keep[i]) continue;
    const double u = m[i].u / su, v = m[i].v / sv, x = (m[i].x - cx) * s, y = (m[i].y - cy) * s;
    const double rx[8] = {u, v, 1, 0, 0, 0, -u * x, -v * x}, ry[8] = {0, 0, 0, u, v, 1, -u * y, -v * y};
    for (int r = 0; r < 8; ++r) {
      b[r] += rx[r] * x + ry[r] * y;
      for (int k = 0; k < 8; ++k) a[r][k] += rx[r] * rx[k] + ry[r] * ry[k];
    }
  }
  double p[8];
  if (!Solve8(a, b, p)) return false;
  // Undo the normalisations: x = cx + X / s with X = H' (u / su, v / sv).
  const double n9[9] = {p[0] / su, p[1] / sv, p[2], p[3] / su, p[4] / sv, p[5], p[6] / su, p[7] / sv, 1};
  for (int k = 0; k < 3; ++k) {
    g.h[k] = n9[k] / s + cx * n9[6 + k];
    g.h[3 + k] = n9[3 + k] / s + cy * n9[6 + k];
    g.h[6 + k] = n9[6 + k];
  }
  return std::all_of(g.h, g.h + 9, [](double v) { return std::isfinite(v); });
}

}  // namespace

void ModuleGrid::map(double u, double v, double& x, double& y) const {
  const double w = h[6] * u + h[7] * v + h[8];
  x = (h[0] * u + h[1] * v + h[2]) / w;
  y = (h[3] * u + h[4] * v + h[5]) / w;
}

bool GridFromCorners(const float x[4], const float y[4], int cols, int rows, ModuleGrid& grid) {
  const double cu[4] = {0, double(cols), 0, double(cols)}, cv[4] = {0, 0, double(rows), double(rows)};
  double a[8][8] = {}, b[8], p[8];
  for (int k = 0; k < 4; ++k) {
    const double u = cu[k], v = cv[k], X = x[k], Y = y[k];
    const double rx[8] = {u, v, 1, 0, 0, 0, -u * X, -v * X}, ry[8] = {0, 0, 0, u, v, 1, -u * Y, -v * Y};
    std::copy(rx, rx + 8, a[2 * k]);
    std::copy(ry, ry + 8, a[2 * k + 1]);
    b[2 * k] = X;
    b[2 * k + 1] = Y;
  }
  if (!Solve8(a, b, p)) return false;
  std::copy(p, p + 8, grid.h);
  grid.h[8] = 1;
  return std::all_of(grid.h, grid.h + 9, [](double v) { return std::isfinite(v); });
}

bool FitModuleGrid(const SymbolCandidate& c, const DmSize& size, ModuleGrid& grid) {
  const int cols = size.cols, rows = size.rows;
  if (c.columnPoints < cols - 1 || c.rowPoints < rows - 1) return false;
  std::vector<Match> m;
  const double cu[4] = {0, double(cols), 0, double(cols)}, cv[4] = {0, 0, double(rows), double(rows)};
  for (int k = 0; k < 4; ++k) m.push_back({cu[k], cv[k], c.cornerX[k], c.cornerY[k]});
  // The first track's centres lie along the last module row, the second's
  // along the last column; the far corner module is in both.
  for (int k = 0; k < std::min(c.columnPoints, cols); ++k)
    m.push_back({k + 0.5, rows - 0.5, c.columnX[k], c.columnY[k]});
  for (int k = 0; k < std::min(c.rowPoints, rows); ++k) m.push_back({cols - 0.5, k + 0.5, c.rowX[k], c.rowY[k]});
  std::vector<char> keep(m.size(), 1);
  if (!Fit(m, keep, cols, rows, grid)) return false;
  // A run split by noise or merged by blur moves its centre by a module;
  // such points leave the second fit.
  double x0, y0, x1, y1;
  grid.map(0, 0, x0, y0);
  grid.map(cols, rows, x1, y1);
  const double module = std::hypot(x1 - x0, y1 - y0) / std::hypot(cols, rows);
  int dropped = 0;
  for (size_t i = 4; i < m.size(); ++i) {
    double x, y;
    grid.map(m[i].u, m[i].v, x, y);
    if (std::hypot(x - m[i].x, y - m[i].y) > 0.5 * module) keep[i] = 0, ++dropped;
  }
  return dropped == 0 || Fit(m, keep, cols, rows, grid);
}

}  // namespace dunsel
