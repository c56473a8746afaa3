#include "plate/char_shape.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/image_stats.h"

namespace kelmar::plate {
namespace {

struct Grid {
  int cols = 0, rows = 0;
  std::vector<uint8_t> ink;  // 1 dark, row by row from b = 0
  bool at(int c, int r) const { return ink[static_cast<size_t>(r) * cols + c] != 0; }
};

Grid Sample(const BoxFrame& b) {
  Grid g;
  g.cols = std::clamp(static_cast<int>(std::lround(b.w)), 4, 200);
  g.rows = std::clamp(static_cast<int>(std::lround(b.h)), 4, 200);
  g.ink.assign(static_cast<size_t>(g.cols) * g.rows, 0);
  const frame::PixelIntensity pixel(b.image);
  for (int r = 0; r < g.rows; ++r) {
    const double fb = (r + 0.5) / g.rows;
    uint8_t* row = g.ink.data() + static_cast<size_t>(r) * g.cols;
    for (int c = 0; c < g.cols; ++c) {
      const double fa = (c + 0.5) / g.cols;
      const int x = static_cast<int>(std::floor(b.px(fa, fb))), y = static_cast<int>(std::floor(b.py(fa, fb)));
      const bool inside = x >= 0 && y >= 0 && x < pixel.width() && y < pixel.depth();
      row[c] = inside && pixel(x, y) < kInkThreshold;
    }
  }
  return g;
}

// Runs of ink along a line of cells; a run of one cell in a wide glyph is
// paint noise, not a stroke.
template <class At>
int Runs(int count, int least, At&& at) {
  int runs = 0, length = 0;
  for (int i = 0; i <= count; ++i) {
    if (i < count && at(i)) {
      ++length;
    } else {
      if (length >= least) ++runs;
      length = 0;
    }
  }
  return runs;
}

void Counters(const Grid& g, CharShape& s) {
  // Light cells reached from outside the box are ground; what is left are
  // the counters.
  std::vector<int> label(g.ink.size(), 0);
  std::vector<int> stack;
  const auto fill = [&](int start, int id) {
    int size = 0;
    stack.assign(1, start);
    label[static_cast<size_t>(start)] = id;
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      ++size;
      const int c = i % g.cols, r = i / g.cols;
      const int next[4][2] = {{c + 1, r}, {c - 1, r}, {c, r + 1}, {c, r - 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= g.cols || n[1] >= g.rows) continue;
        const int j = n[1] * g.cols + n[0];
        if (label[static_cast<size_t>(j)] == 0 && !g.ink[static_cast<size_t>(j)]) {
          label[static_cast<size_t>(j)] = id;
          stack.push_back(j);
        }
      }
    }
    return size;
  };
  for (int c = 0; c < g.cols; ++c)
    for (int r : {0, g.rows - 1})
      if (!g.at(c, r) && label[static_cast<size_t>(r * g.cols + c)] == 0) fill(r * g.cols + c, -1);
  for (int r = 0; r < g.rows; ++r)
    for (int c : {0, g.cols - 1})
      if (!g.at(c, r) && label[static_cast<size_t>(r * g.cols + c)] == 0) fill(r * g.cols + c, -1);
  // A counter holds a fortieth of the box at least: a smaller light island
  // is a speck of worn paint or a stroke that wear split.
  const int least = std::max(3, g.cols * g.rows / 40);
  int id = 0;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] != 0 || g.ink[i]) continue;
    if (fill(static_cast<int>(i), ++id) >= least) ++s.holes;
  }
}

}  // namespace

CharShape MeasureShape(const BoxFrame& box) {
  const Grid g = Sample(box);
  CharShape s;
  Counters(g, s);

  const int steps = std::max(g.cols, g.rows) / 2;
  for (int k = 0; k < 4; ++k) {
    const bool right = k & 1, bottom = k & 2;  // b = 0 is the glyph's foot
    int i = 0;
    for (; i < steps; ++i) {
      const double f = static_cast<double>(i) / (2 * steps);
      const int c = std::min(g.cols - 1, static_cast<int>((right ? 1 - f : f) * g.cols));
      const int r = std::min(g.rows - 1, static_cast<int>((bottom ? f : 1 - f) * g.rows));
      if (g.at(c, r)) break;
    }
    s.corner[k] = static_cast<double>(i) / steps;
  }

  const int least = g.cols >= 20 ? 2 : 1;
  const int mid = g.cols / 2;
  s.middleColumnRuns = Runs(g.rows, least, [&](int r) { return g.at(mid, r); });
  for (int r = g.rows - 1; r >= 0; --r)
    if (g.at(mid, r)) {
      s.middleColumnTop = (r + 0.5) / g.rows;
      break;
    }
  for (int r = static_cast<int>(0.3 * g.rows); r <= static_cast<int>(0.8 * g.rows); ++r)
    s.middleRowRunsMost = std::max(s.middleRowRunsMost, Runs(g.cols, least, [&](int c) { return g.at(c, r); }));
  // From just above the foot upwards, while every row crosses one stroke.
  int up = static_cast<int>(0.1 * g.rows);
  while (up < g.rows && Runs(g.cols, least, [&](int c) { return g.at(c, up); }) == 1) ++up;
  s.singleUpTo = static_cast<double>(up) / g.rows;
  // How far the top row's ink stays inside the upper part's left and right
  // edges: a square corner (5, Z, E) meets the edge, a curve (S, 2, G) does not.
  {
    const auto leftmost = [&](int r) {
      for (int c = 0; c < g.cols; ++c)
        if (g.at(c, r)) return c;
      return g.cols;
    };
    const auto rightmost = [&](int r) {
      for (int c = g.cols - 1; c >= 0; --c)
        if (g.at(c, r)) return c;
      return -1;
    };
    int top = g.rows - 1;
    while (top > g.rows / 2 && leftmost(top) == g.cols) --top;
    top = std::max(g.rows / 2, top - std::max(1, g.rows / 25));
    int left = g.cols, right = -1;
    for (int r = static_cast<int>(0.55 * g.rows); r <= top; ++r) {
      left = std::min(left, leftmost(r));
      right = std::max(right, rightmost(r));
    }
    s.topLeftInset = left < g.cols ? static_cast<double>(leftmost(top) - left) / g.cols : 0;
    s.topRightInset = right >= 0 ? static_cast<double>(right - rightmost(top)) / g.cols : 0;
  }
  const auto cover = [&](double b) {
    const int r = std::min(g.rows - 1, static_cast<int>(b * g.rows));
    int n = 0;
    for (int c = 0; c < g.cols; ++c) n += g.at(c, r);
    return static_cast<double>(n) / g.cols;
  };
  s.topCover = cover(0.94);
  s.bottomCover = cover(0.06);
  return s;
}

}  // namespace kelmar::plate
