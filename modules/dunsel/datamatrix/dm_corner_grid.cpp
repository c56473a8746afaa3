// Sizes and grids of a symbol from its corners: each size the corners allow
// is laid on their projective grid, and one whose clock tracks alternate
// there has its corners moved, a fraction of a module at a time, to where
// the finder is darkest against its quiet zone and the tracks alternate most.
#include "dm_corner_grid.h"

#include <algorithm>
#include <cmath>

#include "frame/image_stats.h"

namespace dunsel {

namespace {

// The grey at a point between pixel centres; -1 off the frame.
double Grey(const frame::PixelIntensity& px, double x, double y) {
  if (!(x >= 0 && y >= 0 && x < px.width() - 1 && y < px.depth() - 1)) return -1;
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const double ax = x - x0, ay = y - y0;
  return (1 - ay) * ((1 - ax) * px(x0, y0) + ax * px(x0 + 1, y0)) +
         ay * ((1 - ax) * px(x0, y0 + 1) + ax * px(x0 + 1, y0 + 1));
}

// What a grid shows of a symbol's fixed pattern: `fit` grows as the finder's
// modules are darker than the quiet zone beside them and as the tracks'
// modules alternate; `steps1`, `steps2` the tracks' module steps that
// alternate, of `cols` - 1 and `rows` - 1. False when a sample falls off the
// frame.
struct PatternFit {
  double fit = 0;
  int steps1 = 0, steps2 = 0;
};

bool Measure(const frame::PixelIntensity& px, const ModuleGrid& g, int cols, int rows, bool negative, bool tracksOnly,
             PatternFit& out) {
  const double sign = negative ? -1 : 1;  // light minus dark, as printed
  out = PatternFit{};
  auto at = [&](double u, double v, double& grey) {
    double x, y;
    g.map(u, v, x, y);
    grey = Grey(px, x, y);
    return grey >= 0;
  };
  // Along the first track (v = rows - 0.5) and the second (u = cols - 0.5),
  // the module from the finder dark, then alternating.
  for (int track = 0; track < 2; ++track) {
    const int n = track == 0 ? cols : rows;
    double last = 0;
    for (int k = 0; k < n; ++k) {
      double grey;
      if (!(track == 0 ? at(k + 0.5, rows - 0.5, grey) : at(cols - 0.5, k + 0.5, grey))) return false;
      const double want = k % 2 == 0 ? -1 : 1;
      out.fit += sign * want * grey;
      if (k > 0 && sign * want * (grey - last) > 0) ++(track == 0 ? out.steps1 : out.steps2);
      last = grey;
    }
  }
  if (tracksOnly) return true;
  // The finder's two legs against the quiet zone outside them, and the
  // quiet zone outside the tracks.
  for (int k = 0; k < cols; ++k) {
    double leg, outside, beyond;
    if (!at(k + 0.5, 0.5, leg) || !at(k + 0.5, -0.5, outside) || !at(k + 0.5, rows + 0.5, beyond)) return false;
    out.fit += sign * (outside - leg) + sign * beyond / 2;
  }
  for (int k = 0; k < rows; ++k) {
    double leg, outside, beyond;
    if (!at(0.5, k + 0.5, leg) || !at(-0.5, k + 0.5, outside) || !at(cols + 0.5, k + 0.5, beyond)) return false;
    out.fit += sign * (outside - leg) + sign * beyond / 2;
  }
  return true;
}

double Agreement(const PatternFit& f, int cols, int rows) {
  return std::min(static_cast<double>(f.steps1) / (cols - 1), static_cast<double>(f.steps2) / (rows - 1));
}

// Moves the corners by steps of a half, a quarter and an eighth of a module
// while the fit grows.
bool FitCorners(const frame::PixelIntensity& px, GridGuess& guess, bool negative) {
  const int cols = guess.size->cols, rows = guess.size->rows;
  if (!GridFromCorners(guess.cornerX, guess.cornerY, cols, rows, guess.grid)) return false;
  PatternFit best;
  if (!Measure(px, guess.grid, cols, rows, negative, false, best)) return false;
  const double pitch = (std::hypot(guess.cornerX[1] - guess.cornerX[0], guess.cornerY[1] - guess.cornerY[0]) +
                        std::hypot(guess.cornerX[3] - guess.cornerX[2], guess.cornerY[3] - guess.cornerY[2])) /
                       (2.0 * cols);
  constexpr int kDx[4] = {1, -1, 0, 0}, kDy[4] = {0, 0, 1, -1};
  for (const double share : {0.5, 0.25, 0.125}) {
    const double step = share * pitch;
    for (int round = 0; round < 4; ++round) {
      bool moved = false;
      for (int corner = 0; corner < 4; ++corner) {
        for (int d = 0; d < 4; ++d) {
          GridGuess trial = guess;
          trial.cornerX[corner] += static_cast<float>(kDx[d] * step);
          trial.cornerY[corner] += static_cast<float>(kDy[d] * step);
          PatternFit f;
          if (!GridFromCorners(trial.cornerX, trial.cornerY, cols, rows, trial.grid) ||
              !Measure(px, trial.grid, cols, rows, negative, false, f) || !(f.fit > best.fit))
            continue;
          guess = trial;
          best = f;
          moved = true;
        }
      }
      if (!moved) break;
    }
  }
  guess.agreement = Agreement(best, cols, rows);
  return true;
}

// The plane g = p[0] + p[1] u + p[2] v fitted by least squares to grey
// levels; the mean alone when the points lie on a line.
struct PlaneFit {
  double s[3][3] = {}, t[3] = {};
  void Add(double u, double v, double g) {
    const double r[3] = {1, u, v};
    for (int i = 0; i < 3; ++i) {
      t[i] += r[i] * g;
      for (int j = 0; j < 3; ++j) s[i][j] += r[i] * r[j];
    }
  }
  void Solve(double p[3]) const {
    const double det = s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) -
                       s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
                       s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
    if (!(std::abs(det) > 1e-9 * s[0][0] * s[0][0] * s[0][0])) {
      p[0] = s[0][0] > 0 ? t[0] / s[0][0] : 0;
      p[1] = p[2] = 0;
      return;
    }
    // Cramer's rule, column by column.
    for (int k = 0; k < 3; ++k) {
      double m[3][3];
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = j == k ? t[i] : s[i][j];
      p[k] = (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
              m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) /
             det;
    }
  }
};

// The grey half-way between the finder's modules (the legs and the tracks'
// modules of the finder's colour) and the ground's (the tracks' others and
// the quiet zone along the legs), each a plane over the symbol: light
// falling across a label moves both. Also the first track's widths.
void FitThreshold(const frame::PixelIntensity& px, GridGuess& guess, bool negative) {
  const int cols = guess.size->cols, rows = guess.size->rows;
  PlaneFit ink, ground;
  auto add = [&](double u, double v, bool isInk) {
    double x, y;
    guess.grid.map(u, v, x, y);
    const double g = Grey(px, x, y);
    if (g >= 0) (isInk ? ink : ground).Add(u, v, g);
  };
  for (int k = 0; k < cols; ++k) {
    add(k + 0.5, 0.5, true);
    add(k + 0.5, -0.5, false);
    add(k + 0.5, rows - 0.5, k % 2 == 0);
  }
  for (int k = 0; k < rows; ++k) {
    add(0.5, k + 0.5, true);
    add(-0.5, k + 0.5, false);
    add(cols - 0.5, k + 0.5, k % 2 == 0);
  }
  double a[3], b[3];
  ink.Solve(a);
  ground.Solve(b);
  for (int k = 0; k < 3; ++k) guess.threshold[k] = (a[k] + b[k]) / 2;
  // The track's light and dark widths, for the print-quality figure.
  guess.dark = guess.light = 0;
  const double v = rows - 0.5;
  for (int k = 0; k < 8 * cols; ++k) {
    const double u = (k + 0.5) / 8;
    double x, y;
    guess.grid.map(u, v, x, y);
    const double g = Grey(px, x, y);
    if (g < 0) continue;
    const bool inkSide = (g < guess.threshold[0] + guess.threshold[1] * u + guess.threshold[2] * v) != negative;
    ++(inkSide ? guess.dark : guess.light);
  }
}

double Length(const float x[4], const float y[4], int a, int b) { return std::hypot(x[b] - x[a], y[b] - y[a]); }

}  // namespace

int GuessGridSizes(const Frame* frame, const SymbolCandidate& c, bool negative, bool rectangles, double minRanked,
                   double minAgreement, std::array<GridGuess, 2>& out) {
  const frame::PixelIntensity px(frame);
  const double along = (Length(c.cornerX, c.cornerY, 0, 1) + Length(c.cornerX, c.cornerY, 2, 3)) / 2;
  const double across = (Length(c.cornerX, c.cornerY, 0, 2) + Length(c.cornerX, c.cornerY, 1, 3)) / 2;
  if (!(along > 0 && across > 0)) return 0;
  // The sizes whose shape the corners show, a module at least 2 pixels,
  // ranked by their tracks' alternation on the corners' own grid.
  struct Ranked {
    const DmSize* size;
    double agreement;
  };
  std::array<Ranked, 4> ranked{};
  int filled = 0;
  int count = 0;
  const DmSize* sizes = SymbolSizes(&count);
  for (int s = 0; s < count; ++s) {
    const DmSize& size = sizes[s];
    if (size.rows != size.cols && !rectangles) continue;
    const double shape = (across / along) / (static_cast<double>(size.rows) / size.cols);
    if (shape < 0.75 || shape > 1 / 0.75 || along / size.cols < 2 || across / size.rows < 2) continue;
    ModuleGrid grid;
    PatternFit f;
    if (!GridFromCorners(c.cornerX, c.cornerY, size.cols, size.rows, grid) ||
        !Measure(px, grid, size.cols, size.rows, negative, true, f))
      continue;
    const double agreement = Agreement(f, size.cols, size.rows);
    if (agreement < minRanked) continue;
    int at = std::min(filled, static_cast<int>(ranked.size()));
    while (at > 0 && agreement > ranked[static_cast<size_t>(at - 1)].agreement) --at;
    if (at >= static_cast<int>(ranked.size())) continue;
    for (int k = std::min(filled, static_cast<int>(ranked.size()) - 1); k > at; --k)
      ranked[static_cast<size_t>(k)] = ranked[static_cast<size_t>(k - 1)];
    ranked[static_cast<size_t>(at)] = {&size, agreement};
    filled = std::min(filled + 1, static_cast<int>(ranked.size()));
  }
  int found = 0;
  for (int r = 0; r < filled && found < static_cast<int>(out.size()); ++r) {
    GridGuess guess;
    guess.size = ranked[static_cast<size_t>(r)].size;
    std::copy(c.cornerX, c.cornerX + 4, guess.cornerX);
    std::copy(c.cornerY, c.cornerY + 4, guess.cornerY);
    const bool ok = FitCorners(px, guess, negative);
    if (!ok || guess.agreement < minAgreement) continue;
    FitThreshold(px, guess, negative);
    out[static_cast<size_t>(found++)] = guess;
  }
  std::sort(out.begin(), out.begin() + found,
            [](const GridGuess& a, const GridGuess& b) { return a.agreement > b.agreement; });
  return found;
}

}  // namespace dunsel
