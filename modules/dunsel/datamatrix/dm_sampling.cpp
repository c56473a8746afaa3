// Module sampling of a located symbol and the print-quality figures.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

#include "dm_codewords.h"
#include "dm_grid.h"
#include "frame/image_stats.h"

namespace dunsel {

namespace {

struct Vec {
  double x, y;
};

Vec Unit(double x, double y) {
  const double n = std::hypot(x, y);
  return n > 0 ? Vec{x / n, y / n} : Vec{0, 0};
}

Vec Mean(Vec a, Vec b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Where p + s r meets q + u c; p itself when the two are parallel.
Vec Cross(Vec p, Vec r, Vec q, Vec c) {
  const double det = r.x * c.y - r.y * c.x;
  if (std::abs(det) < 1e-12) return p;
  const double s = ((q.x - p.x) * c.y - (q.y - p.y) * c.x) / det;
  return {p.x + s * r.x, p.y + s * r.y};
}

// The sums of the n largest and the n smallest of `values` (all of them
// where there are fewer), reordering them.
void ExtremeSums(std::vector<int>& values, size_t n, double& largest, double& smallest) {
  n = std::min(n, values.size());
  const auto mid = values.begin() + static_cast<std::ptrdiff_t>(n);
  std::nth_element(values.begin(), mid, values.end(), std::greater<int>());
  largest = std::accumulate(values.begin(), mid, 0.0);
  std::nth_element(values.begin(), mid, values.end());
  smallest = std::accumulate(values.begin(), mid, 0.0);
}

// How much of its difference to its four neighbours a module's grey gains
// in the sharpened look: blur of 1.4 px on modules of 3 px takes about as
// much from a lone module.
constexpr double kSharpen = 1.0;

// Six times the grey about a pixel: itself twice and its four neighbours.
int CrossOfFive(const Frame* image, int x, int y) {
  return static_cast<int>(2 * frame::GetPixelIntensity(image, x, y) + frame::GetPixelIntensity(image, x - 1, y) +
                          frame::GetPixelIntensity(image, x + 1, y) + frame::GetPixelIntensity(image, x, y - 1) +
                          frame::GetPixelIntensity(image, x, y + 1));
}

// The grey at a point between pixel centres, from the four around it.
double Interpolated(const Frame* image, double x, double y) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const double ax = x - x0, ay = y - y0;
  auto at = [&](int dx, int dy) { return static_cast<double>(frame::GetPixelIntensity(image, x0 + dx, y0 + dy)); };
  return (1 - ay) * ((1 - ax) * at(0, 0) + ax * at(1, 0)) + ay * ((1 - ax) * at(0, 1) + ax * at(1, 1));
}

}  // namespace

bool CodewordReader::Read(const Frame* image, const SymbolCandidate& c, const DmSize& size, bool negative,
                          int threshold, std::vector<uint8_t>& codewords, CodewordSample& sample,
                          const ModuleGrid* grid, const double* plane) {
  const int regionW = size.cols / size.regionsAcross, regionH = size.rows / size.regionsDown;
  const int dataCols = size.cols - 2 * size.regionsAcross, dataRows = size.rows - 2 * size.regionsDown;
  // Rows up to rows - 2 and columns up to cols - 2 take their reference
  // points from the clock tracks.
  if (c.rowPoints < size.rows - 1 || c.columnPoints < size.cols - 1) return false;

  const Vec r = Mean(Unit(c.cornerX[1] - c.cornerX[0], c.cornerY[1] - c.cornerY[0]),
                     Unit(c.cornerX[3] - c.cornerX[2], c.cornerY[3] - c.cornerY[2]));
  const Vec col = Mean(Unit(c.cornerX[2] - c.cornerX[0], c.cornerY[2] - c.cornerY[0]),
                       Unit(c.cornerX[3] - c.cornerX[1], c.cornerY[3] - c.cornerY[1]));

  bits_.assign(static_cast<size_t>(dataRows) * dataCols, 0);
  sampled_.clear();

  // With a threshold plane, each module's grey is sharpened against its
  // four neighbours: blur pulls a lone light module among dark ones below
  // any threshold, and its neighbours say by how much.
  if (grid && plane) {
    greys_.assign(static_cast<size_t>(size.rows) * size.cols, 0);
    for (int v = 0; v < size.rows; ++v)
      for (int u = 0; u < size.cols; ++u) {
        double x, y;
        grid->map(u + 0.5, v + 0.5, x, y);
        greys_[static_cast<size_t>(v) * size.cols + u] = Interpolated(image, x, y);
      }
  }
  int k = 0;
  for (int row = size.rows - 2; row >= 1; --row) {
    if (row % regionH == 0 || (row + 1) % regionH == 0) continue;
    const Vec rowPoint{c.rowX[static_cast<size_t>(row)], c.rowY[static_cast<size_t>(row)]};
    int j = 0;
    for (int column = 1; column <= size.cols - 2; ++column) {
      if (column % regionW == 0 || (column + 1) % regionW == 0) continue;
      const Vec colPoint{c.columnX[static_cast<size_t>(column)], c.columnY[static_cast<size_t>(column)]};
      Vec centre;
      if (grid)
        grid->map(column + 0.5, row + 0.5, centre.x, centre.y);
      else
        centre = Cross(rowPoint, r, colPoint, col);
      const int x = static_cast<int>(centre.x + 0.5), y = static_cast<int>(centre.y + 0.5);
      // The cross about the nearest pixel reaches 1.5 pixels from the centre,
      // half a small module, where a dark neighbour's blur takes a light
      // module below the threshold; the second look reads the centre itself.
      int value, raw;
      if (grid && plane) {
        const double* g = greys_.data() + static_cast<size_t>(row) * size.cols + column;
        const double around = (g[-1] + g[1] + g[-size.cols] + g[size.cols]) / 4;
        value = static_cast<int>(6 * (g[0] + kSharpen * (g[0] - around)) + 0.5);
        raw = static_cast<int>(6 * g[0] + 0.5);
      } else {
        value = raw = c.fitted || grid ? static_cast<int>(6 * Interpolated(image, centre.x, centre.y) + 0.5)
                                       : CrossOfFive(image, x, y);
      }
      const double level =
          grid && plane ? plane[0] + plane[1] * (column + 0.5) + plane[2] * (row + 0.5) : double(threshold);
      const bool dark = value < 6 * level;
      bits_[static_cast<size_t>(k) * dataCols + j] = dark != negative ? 1 : 0;
      // The contrast figure takes the grey as sampled, not as sharpened.
      sampled_.push_back(raw / 6);
      ++j;
    }
    ++k;
  }

  // The contrast: the mean of the brightest tenth of the modules less that
  // of the darkest tenth.
  const size_t tenth = static_cast<size_t>(std::max(1, dataRows * dataCols / 10));
  const size_t kept = std::min(tenth, sampled_.size());
  double bright = 0, darkSum = 0;
  ExtremeSums(sampled_, tenth, bright, darkSum);
  sample.contrast = static_cast<float>(
      ((kept ? bright / static_cast<double>(kept) : 0) - (kept ? darkSum / static_cast<double>(kept) : 0)) / 255.0);
  sample.widthRatio = c.darkWidth > 0 ? static_cast<float>(c.lightWidth) / static_cast<float>(c.darkWidth) : 0.0f;

  PlaceCodewords(dataRows, dataCols, map_);
  PackCodewords(bits_, map_, codewords);
  return true;
}

}  // namespace dunsel
