// A symbol side fitted to the first edges a family of parallel lines meets
// on its way in: the band most of them fall in, outermost of equal ones.
#include <algorithm>
#include <cmath>
#include <vector>

#include "dm_location.h"

namespace dunsel {

namespace {

struct UV {
  double u, v;  // across the lines and along them, inwards
};

// A straight edge's points stray by a pixel's jitter from its line, and a
// side turned against the lines by a pixel's staircase more; a clock
// track's light modules put theirs a module (3 pixels or more) further in.
constexpr double kBand = 2.0, kOnEdge = 1.5;
// The turns a side may have against the candidate's lines, in steps of
// about half a degree: the legs set the lines' angle to a few degrees.
constexpr int kTurns = 25;
constexpr double kTurnStep = 0.01;

struct Line {
  double a = 0, b = 0;  // v = a + b u
  double at(double u) const { return a + b * u; }
};

// Least squares through the points within kOnEdge of the line; false
// under four of them.
bool Refit(const std::vector<UV>& p, Line& line, double& lo, double& hi) {
  double n = 0, su = 0, sv = 0, suu = 0, suv = 0;
  lo = 1e300, hi = -1e300;
  for (const UV& q : p) {
    if (std::abs(q.v - line.at(q.u)) > kOnEdge) continue;
    n += 1, su += q.u, sv += q.v, suu += q.u * q.u, suv += q.u * q.v;
    lo = std::min(lo, q.u), hi = std::max(hi, q.u);
  }
  const double det = n * suu - su * su;
  if (n < 4 || !(det > 0)) return false;
  line.b = (n * suv - su * sv) / det;
  line.a = (sv - line.b * su) / n;
  return true;
}

}  // namespace

bool FitOuterEdge(const std::vector<TPoint>& points, double walkX, double walkY, double line[4]) {
  const size_t n = points.size();
  if (n < 4) return false;
  const TPoint o = points[0];
  std::vector<UV> p(n);
  double uLo = 1e300, uHi = -1e300;
  for (size_t k = 0; k < n; ++k) {
    const double dx = points[k].x - o.x, dy = points[k].y - o.y;
    p[k] = {-dx * walkY + dy * walkX, dx * walkX + dy * walkY};
    uLo = std::min(uLo, p[k].u), uHi = std::max(uHi, p[k].u);
  }
  // The side is the band most first edges fall in: a leg's all, a clock
  // track's dark modules', half of them; deeper edges spread over the rows
  // behind it, and lone edges in the margin are few. Of equal bands the
  // outer one.
  // Two points' depths differ by a linear function of the turn, so they
  // change order at most once over the sweep: the order is carried from
  // turn to turn and mended by insertion, not sorted afresh.
  Line best;
  size_t most = 0;
  std::vector<UV> q = p;
  std::vector<double> depth(n);
  for (int turn = -kTurns; turn <= kTurns; ++turn) {
    const double b = turn * kTurnStep;
    for (size_t k = 0; k < n; ++k) depth[k] = q[k].v - b * q[k].u;
    if (turn == -kTurns) {
      std::vector<size_t> order(n);
      for (size_t k = 0; k < n; ++k) order[k] = k;
      std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return depth[x] < depth[y]; });
      for (size_t k = 0; k < n; ++k) q[k] = p[order[k]];
      for (size_t k = 0; k < n; ++k) depth[k] = q[k].v - b * q[k].u;
    } else {
      for (size_t k = 1; k < n; ++k) {
        const double d = depth[k];
        if (!(d < depth[k - 1])) continue;
        const UV moved = q[k];
        size_t j = k;
        for (; j > 0 && d < depth[j - 1]; --j) depth[j] = depth[j - 1], q[j] = q[j - 1];
        depth[j] = d, q[j] = moved;
      }
    }
    for (size_t first = 0, last = 0; first < n; ++first) {
      while (last < n && depth[last] - depth[first] <= kBand) ++last;
      if (last - first > most) most = last - first, best = {depth[first] + kBand / 2, b};
    }
  }
  double lo, hi;
  if (most < 4 || !Refit(p, best, lo, hi) || !Refit(p, best, lo, hi)) return false;
  // A few points in a band are chance; a side runs the family's width.
  if (hi - lo < (uHi - uLo) / 3 || std::abs(best.b) > kTurns * kTurnStep) return false;
  const double ends[2] = {lo, hi};
  for (int e = 0; e < 2; ++e) {
    const double u = ends[e], v = best.at(u);
    line[2 * e] = o.x - u * walkY + v * walkX;
    line[2 * e + 1] = o.y + u * walkX + v * walkY;
  }
  return true;
}

void SmoothClockPoints(float* xs, float* ys, int n) {
  if (n < 6) return;
  // x and y as a + b t + c t^2 of the centred index t, by least squares.
  const double mid = (n - 1) / 2.0;
  double s[5] = {}, rx[3] = {}, ry[3] = {};
  for (int k = 0; k < n; ++k) {
    const double t = k - mid, p[3] = {1, t, t * t};
    for (int e = 0; e < 5; ++e) s[e] += std::pow(t, e);
    for (int e = 0; e < 3; ++e) rx[e] += p[e] * xs[k], ry[e] += p[e] * ys[k];
  }
  // The normal equations [s0 s1 s2; s1 s2 s3; s2 s3 s4] by Cramer's rule.
  auto det3 = [](const double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  const double a[3][3] = {{s[0], s[1], s[2]}, {s[1], s[2], s[3]}, {s[2], s[3], s[4]}};
  const double d = det3(a);
  if (!(std::abs(d) > 0)) return;
  double cx[3], cy[3];
  for (int col = 0; col < 3; ++col) {
    double mx[3][3], my[3][3];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) mx[r][c] = c == col ? rx[r] : a[r][c], my[r][c] = c == col ? ry[r] : a[r][c];
    cx[col] = det3(mx) / d;
    cy[col] = det3(my) / d;
  }
  for (int k = 0; k < n; ++k) {
    const double t = k - mid;
    xs[k] = static_cast<float>(cx[0] + cx[1] * t + cx[2] * t * t);
    ys[k] = static_cast<float>(cy[0] + cy[1] * t + cy[2] * t * t);
  }
}

}  // namespace dunsel
