// Sizes and grids of a symbol from its corners: each size the corners allow
// is laid on their projective grid, and one whose clock tracks alternate
// there has its corners moved, a fraction of a module at a time, to where
// the finder is darkest against its quiet zone and the tracks alternate most.
#include "dm_corner_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// The module steps that alternate along one clock track (0 the first, 1 the
// second), as Measure counts them; -1 when a sample falls off the frame.
int TrackSteps(const frame::PixelIntensity& px, const ModuleGrid& g, int cols, int rows, bool negative, int track) {
  const double sign = negative ? -1 : 1;
  const int n = track == 0 ? cols : rows;
  int steps = 0;
  double last = 0;
  for (int k = 0; k < n; ++k) {
    double x, y;
    if (track == 0)
      g.map(k + 0.5, rows - 0.5, x, y);
    else
      g.map(cols - 0.5, k + 0.5, x, y);
    const double grey = Grey(px, x, y);
    if (grey < 0) return -1;
    if (k > 0 && sign * (k % 2 == 0 ? -1 : 1) * (grey - last) > 0) ++steps;
    last = grey;
  }
  return steps;
}

// The far corner is where the two sides walked from the region's edge meet,
// and on a module or two of paper before a textured ground those sides may
// lean on the paper's or the ground's edges: it is moved by up to two
// modules along either leg, half a module at a time, to where the worse
// track alternates most. Returns that share, `agreement` (the corners' as
// given) when no move beats it, and the corner in farX, farY.
double SearchFarCorner(const frame::PixelIntensity& px, const SymbolCandidate& c, const DmSize& size, bool negative,
                       double agreement, float& farX, float& farY) {
  const int cols = size.cols, rows = size.rows;
  const double ux = (c.cornerX[1] - c.cornerX[0]) / cols, uy = (c.cornerY[1] - c.cornerY[0]) / cols;
  const double vx = (c.cornerX[2] - c.cornerX[0]) / rows, vy = (c.cornerY[2] - c.cornerY[0]) / rows;
  float x[4], y[4];
  std::copy(c.cornerX, c.cornerX + 4, x);
  std::copy(c.cornerY, c.cornerY + 4, y);
  double best = agreement;
  farX = c.cornerX[3];
  farY = c.cornerY[3];
  for (int a = -4; a <= 4; ++a) {
    for (int b = -4; b <= 4; ++b) {
      x[3] = static_cast<float>(c.cornerX[3] + 0.5 * (a * ux + b * vx));
      y[3] = static_cast<float>(c.cornerY[3] + 0.5 * (a * uy + b * vy));
      ModuleGrid g;
      if ((a == 0 && b == 0) || !GridFromCorners(x, y, cols, rows, g)) continue;
      // The worse track decides, so the second is sampled only where the
      // first could beat the best.
      const int steps1 = TrackSteps(px, g, cols, rows, negative, 0);
      if (!(steps1 > best * (cols - 1))) continue;
      const int steps2 = TrackSteps(px, g, cols, rows, negative, 1);
      const double share = std::min(static_cast<double>(steps1) / (cols - 1), static_cast<double>(steps2) / (rows - 1));
      if (!(share > best)) continue;
      best = share;
      farX = x[3];
      farY = y[3];
    }
  }
  return best;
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

// The corners' mean lengths along the first track and the second.
void SideLengths(const SymbolCandidate& c, double& along, double& across) {
  along = (Length(c.cornerX, c.cornerY, 0, 1) + Length(c.cornerX, c.cornerY, 2, 3)) / 2;
  across = (Length(c.cornerX, c.cornerY, 0, 2) + Length(c.cornerX, c.cornerY, 1, 3)) / 2;
}

// Whether the corners show the size's shape at `minPitch` pixels a module
// or more.
bool ShowsSize(const DmSize& size, double along, double across, double minPitch) {
  const double shape = (across / along) / (static_cast<double>(size.rows) / size.cols);
  return shape >= 0.75 && shape <= 1 / 0.75 && along / size.cols >= minPitch && across / size.rows >= minPitch;
}

// The best four sizes by their tracks' alternation, best first.
struct RankedSizes {
  struct Entry {
    const DmSize* size;
    double agreement;
    float farX, farY;  // corner 3
  };
  std::array<Entry, 4> entries{};
  int filled = 0;

  void Add(const Entry& e) {
    int at = std::min(filled, static_cast<int>(entries.size()));
    while (at > 0 && e.agreement > entries[static_cast<size_t>(at - 1)].agreement) --at;
    if (at >= static_cast<int>(entries.size())) return;
    for (int k = std::min(filled, static_cast<int>(entries.size()) - 1); k > at; --k)
      entries[static_cast<size_t>(k)] = entries[static_cast<size_t>(k - 1)];
    entries[static_cast<size_t>(at)] = e;
    filled = std::min(filled + 1, static_cast<int>(entries.size()));
  }
};

// The ranked sizes' corners fitted, those whose tracks then alternate on
// `minAgreement` of their steps kept, best first; the number kept.
int FitRanked(const frame::PixelIntensity& px, const SymbolCandidate& c, const RankedSizes& ranked, bool negative,
              double minAgreement, std::array<GridGuess, 2>& out) {
  int found = 0;
  for (int r = 0; r < ranked.filled && found < static_cast<int>(out.size()); ++r) {
    const RankedSizes::Entry& entry = ranked.entries[static_cast<size_t>(r)];
    GridGuess guess;
    guess.size = entry.size;
    std::copy(c.cornerX, c.cornerX + 3, guess.cornerX);
    std::copy(c.cornerY, c.cornerY + 3, guess.cornerY);
    guess.cornerX[3] = entry.farX;
    guess.cornerY[3] = entry.farY;
    const bool ok = FitCorners(px, guess, negative);
    if (!ok || guess.agreement < minAgreement) continue;
    FitThreshold(px, guess, negative);
    out[static_cast<size_t>(found++)] = guess;
  }
  std::sort(out.begin(), out.begin() + found,
            [](const GridGuess& a, const GridGuess& b) { return a.agreement > b.agreement; });
  return found;
}

// Each leg turned about the vertex, its far end moved by up to 12 pixels
// across it, to where its outer edge is sharpest (dark 1.5 pixels inside,
// light 1.5 outside, over the middle four fifths), the far corner moved by
// both ends' moves: blur and JPEG blocks at a leg's end turn a side fitted
// to its edge points. False when neither end moves.
bool TurnLegs(const frame::PixelIntensity& px, const SymbolCandidate& c, bool negative, SymbolCandidate& turned) {
  const double sign = negative ? -1 : 1;
  const double vx = c.cornerX[0], vy = c.cornerY[0];
  double moveX[3] = {}, moveY[3] = {};
  for (int leg = 1; leg <= 2; ++leg) {
    const double ex = c.cornerX[leg], ey = c.cornerY[leg];
    const double len = std::hypot(ex - vx, ey - vy);
    if (!(len > 0)) return false;
    // Across the leg, towards the other leg's end.
    double nx = -(ey - vy) / len, ny = (ex - vx) / len;
    if (nx * (c.cornerX[3 - leg] - vx) + ny * (c.cornerY[3 - leg] - vy) < 0) nx = -nx, ny = -ny;
    double best = -std::numeric_limits<double>::infinity();
    int bestMove = 0;
    for (int e = -12; e <= 12; ++e) {
      const double x1 = ex + e * nx, y1 = ey + e * ny, l1 = std::hypot(x1 - vx, y1 - vy);
      double mx = -(y1 - vy) / l1, my = (x1 - vx) / l1;  // across the turned leg, inwards
      if (mx * nx + my * ny < 0) mx = -mx, my = -my;
      double edge = 0;
      for (int k = 0; k < 32; ++k) {
        const double f = 0.1 + 0.8 * k / 31;
        const double qx = vx + f * (x1 - vx), qy = vy + f * (y1 - vy);
        const double in = Grey(px, qx + 1.5 * mx, qy + 1.5 * my), out = Grey(px, qx - 1.5 * mx, qy - 1.5 * my);
        if (in >= 0 && out >= 0) edge += sign * (out - in);
      }
      if (edge > best || (edge == best && std::abs(e) < std::abs(bestMove))) best = edge, bestMove = e;
    }
    moveX[leg] = bestMove * nx;
    moveY[leg] = bestMove * ny;
  }
  if (moveX[1] == 0 && moveY[1] == 0 && moveX[2] == 0 && moveY[2] == 0) return false;
  turned = c;
  for (int k = 1; k <= 3; ++k) {
    turned.cornerX[k] = static_cast<float>(c.cornerX[k] + (k == 3 ? moveX[1] + moveX[2] : moveX[k]));
    turned.cornerY[k] = static_cast<float>(c.cornerY[k] + (k == 3 ? moveY[1] + moveY[2] : moveY[k]));
  }
  return true;
}

}  // namespace

int GuessGridSizes(const Frame* frame, const SymbolCandidate& c, bool negative, bool rectangles, double minRanked,
                   double minAgreement, std::array<GridGuess, 2>& out) {
  const frame::PixelIntensity px(frame);
  double along, across;
  SideLengths(c, along, across);
  if (!(along > 0 && across > 0)) return 0;
  // The sizes whose shape the corners show, a module at least 2 pixels,
  // ranked by their tracks' alternation on the corners' own grid.
  RankedSizes ranked;
  int count = 0;
  const DmSize* sizes = SymbolSizes(&count);
  for (int s = 0; s < count; ++s) {
    const DmSize& size = sizes[s];
    if (size.rows != size.cols && !rectangles) continue;
    if (!ShowsSize(size, along, across, 2)) continue;
    ModuleGrid grid;
    PatternFit f;
    if (!GridFromCorners(c.cornerX, c.cornerY, size.cols, size.rows, grid) ||
        !Measure(px, grid, size.cols, size.rows, negative, true, f))
      continue;
    const double agreement = Agreement(f, size.cols, size.rows);
    if (agreement >= minRanked) ranked.Add({&size, agreement, c.cornerX[3], c.cornerY[3]});
  }
  return FitRanked(px, c, ranked, negative, minAgreement, out);
}

bool FarCornerSizesFit(const SymbolCandidate& c) {
  constexpr double least = kFarCornerMinPitch * kFarCornerMinModules;
  constexpr int kSides[4][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}};
  for (const auto& s : kSides) {
    const double dx = c.cornerX[s[1]] - c.cornerX[s[0]], dy = c.cornerY[s[1]] - c.cornerY[s[0]];
    if (dx * dx + dy * dy < least * least) return false;
  }
  return true;
}

int GuessFarCornerSizes(const Frame* frame, const SymbolCandidate& c, bool negative, bool rectangles, double minRanked,
                        double minAgreement, std::array<GridGuess, 2>& out, bool turnLegs) {
  const frame::PixelIntensity px(frame);
  double along, across;
  SideLengths(c, along, across);
  if (!(along > 0 && across > 0)) return 0;
  RankedSizes ranked;
  SymbolCandidate turned;
  const SymbolCandidate* at = &c;  // the corners looked at
  int count = 0;
  const DmSize* sizes = SymbolSizes(&count);
  for (int s = 0; s < count; ++s) {
    const DmSize& size = sizes[s];
    if (size.rows != size.cols && !rectangles) continue;
    if (std::min(size.rows, size.cols) < kFarCornerMinModules || !ShowsSize(size, along, across, kFarCornerMinPitch))
      continue;
    // The legs are turned once a size could be looked at.
    if (turnLegs && at == &c) {
      if (!TurnLegs(px, c, negative, turned)) return 0;
      at = &turned;
    }
    ModuleGrid grid;
    PatternFit f;
    if (!GridFromCorners(at->cornerX, at->cornerY, size.cols, size.rows, grid) ||
        !Measure(px, grid, size.cols, size.rows, negative, true, f))
      continue;
    RankedSizes::Entry entry{&size, Agreement(f, size.cols, size.rows), at->cornerX[3], at->cornerY[3]};
    // Sizes ranked on the corners as given were tried before.
    if (entry.agreement >= minRanked && !turnLegs) continue;
    if (entry.agreement < minRanked)
      entry.agreement = SearchFarCorner(px, *at, size, negative, entry.agreement, entry.farX, entry.farY);
    if (entry.agreement >= minRanked) ranked.Add(entry);
  }
  return FitRanked(px, *at, ranked, negative, minAgreement, out);
}

}  // namespace dunsel
