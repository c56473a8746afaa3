// The grid and plane arithmetic of the OpenGL layer, without GL.
#include "gpu/grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "gpu/gl_toolkit.h"

namespace {

using Points = std::set<std::pair<int, int>>;

// Runs an emitter against a sink that records every (column, row) pair in a set; a pair emitted a
// second time fails the test, so duplicates are reported rather than silently merged.
Points Collect(const std::function<void(const gpu::GridSink&)>& emit) {
  Points p;
  emit([&](int c, int r) { EXPECT_TRUE(p.insert({c, r}).second) << "emitted twice: " << c << "," << r; });
  return p;
}

// Drives EmitGridRow on row 7 of a 100 by 100 frame, checks that every point stays on row 7 and
// returns the columns in emission order, so the cases below also fix that order.
std::vector<int> RowColumns(int x, int width, int step) {
  std::vector<int> cols;
  gpu::EmitGridRow(x, 7, width, step, 100, 100, [&](int c, int r) {
    EXPECT_EQ(r, 7);
    cols.push_back(c);
  });
  return cols;
}

TEST(Grid, RowColumns) {
  struct Case {
    int x, width, step;
    std::vector<int> columns;
  };
  // Columns run from the first multiple of step at or above x through x + width inclusive. For
  // example, x = 3, width = 10 and step 4 gives 4, 8 and 12, since 12 is at most 13. The {-8, 9,
  // 4} case shows that columns left of 0 are emitted by the row itself.
  const Case cases[] = {
      {3, 10, 4, {4, 8, 12}},  // the next multiple above x, up to and including x + width
      {4, 8, 4, {4, 8, 12}},  {2, 3, 1, {2, 3, 4, 5}}, {4, 0, 4, {}},
      {-3, 10, 4, {4}},  // a truncating remainder: the first column skips 0
      {-5, 10, 4, {0, 4}},    {-8, 9, 4, {-8, -4, 0}}, {5, 10, 0, {}},  // a step below 1 emits nothing
      {5, 10, -2, {}},
  };
  for (const Case& c : cases) {
    // The streamed x, width and step name the failing case.
    EXPECT_EQ(RowColumns(c.x, c.width, c.step), c.columns) << c.x << " " << c.width << " " << c.step;
  }
}

TEST(Grid, RectIsClippedToTheFrame) {
  // A rect from -5 to 25 with step 4 in a 20 by 16 frame keeps columns 0 to 20, which includes the
  // frame width itself. Rows stop at 12, below the frame height of 16.
  const Points p = Collect([](const gpu::GridSink& s) { gpu::EmitGridRect(-5, -5, 30, 30, 4, 4, 20, 16, s); });
  Points expected;
  for (int r : {0, 4, 8, 12}) {
    for (int c : {0, 4, 8, 12, 16, 20}) expected.insert({c, r});
  }
  EXPECT_EQ(p, expected);
  // A column step of 0 emits nothing, even when the row step is valid.
  EXPECT_TRUE(Collect([](const gpu::GridSink& s) { gpu::EmitGridRect(3, 3, 10, 10, 0, 4, 20, 16, s); }).empty());
  // Rows start at the first multiple at or above y and stay below y + height.
  const Points q = Collect([](const gpu::GridSink& s) { gpu::EmitGridRect(5, 5, 6, 7, 3, 3, 40, 40, s); });
  // For x = 5 and width 6, the columns are 6 and 9, at most 11. For y = 5 and height 7, the rows
  // are 6 and 9, because 12 equals y + height and is excluded.
  EXPECT_EQ(q, (Points{{6, 6}, {9, 6}, {6, 9}, {9, 9}}));
}

// What lies left of or below the frame is cut off, not moved onto the frame.
TEST(Grid, RectLeftOfOrBelowTheFrameIsCut) {
  struct Case {
    int x, y, w, h;
    Points expected;
  };
  const Case cases[] = {
      {-10, 2, 18, 5, {{0, 4}, {4, 4}, {8, 4}}},
      {2, -10, 3, 17, {{4, 0}, {4, 4}}},
      {-40, 0, 30, 10, {}},  // wholly left
      {0, -40, 10, 30, {}},  // wholly below
      {-40, -40, 30, 30, {}},
  };
  for (const Case& c : cases) {
    // Every case uses step 4 in a 20 by 16 frame. The first case spans columns -10 to 8, so only
    // 0, 4 and 8 survive, on the single row 4 between 2 and 7.
    EXPECT_EQ(Collect([&](const gpu::GridSink& s) { gpu::EmitGridRect(c.x, c.y, c.w, c.h, 4, 4, 20, 16, s); }),
              c.expected)
        << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }
  // The same through an unrotated region.
  const TRectangularRegion left{-25, 8, 30, 10, 0};
  // Centre -25 and width 30 put the region from -40 to -10, wholly left of column 0.
  EXPECT_TRUE(Collect([&](const gpu::GridSink& s) { gpu::EmitRegionGrid(&left, 4, 4, 20, 16, s); }).empty());
}

TEST(Grid, UnrotatedRegionEqualsTheRect) {
  const TRectangularRegion regions[] = {
      {20, 15, 16, 10, 0}, {10.5, 9.5, 7, 5, 0}, {0, 0, 30, 30, 0}, {60, 40, 200, 200, 0}, {33, 21, 1, 1, 0}};
  for (const TRectangularRegion& g : regions) {
    for (int step : {1, 3, 4}) {
      // The edges are the centre plus or minus half the size, rounded. For {10.5, 9.5, 7, 5} that
      // is left 7, right 14, bottom 7 and top 12. An angle of 0 must then emit exactly what
      // EmitGridRect emits over those edges.
      const int left = static_cast<int>(std::round(g.cx - g.width / 2)),
                right = static_cast<int>(std::round(g.cx + g.width / 2));
      const int bottom = static_cast<int>(std::round(g.cy - g.height / 2)),
                top = static_cast<int>(std::round(g.cy + g.height / 2));
      const Points a = Collect([&](const gpu::GridSink& s) { gpu::EmitRegionGrid(&g, step, step, 64, 48, s); });
      const Points b = Collect([&](const gpu::GridSink& s) {
        gpu::EmitGridRect(left, bottom, right - left, top - bottom, step, step, 64, 48, s);
      });
      EXPECT_EQ(a, b) << g.cx << "," << g.cy << " step " << step;
    }
  }
  // A null region stands for the whole frame.
  EXPECT_EQ(Collect([](const gpu::GridSink& s) { gpu::EmitRegionGrid(nullptr, 5, 5, 64, 48, s); }),
            Collect([](const gpu::GridSink& s) { gpu::EmitGridRect(0, 0, 64, 48, 5, 5, 64, 48, s); }));
}

// Signed distance of a pixel centre from the rotated rectangle's border
// (positive inside).
double Inside(const TRectangularRegion& g, double x, double y) {
  // The offset is rotated by minus the angle, so u runs along the width and v along the height.
  // The smaller margin is positive only when |u| < width/2 and |v| < height/2.
  const double a = g.angle * M_PI / 180;
  const double u = (x - g.cx) * std::cos(a) + (y - g.cy) * std::sin(a);
  const double v = -(x - g.cx) * std::sin(a) + (y - g.cy) * std::cos(a);
  return std::min(g.width / 2 - std::abs(u), g.height / 2 - std::abs(v));
}

TEST(Grid, RotatedRegionAgainstPointInRectangle) {
  const int W = 80, H = 60;
  const TRectangularRegion regions[] = {
      {40, 30, 40, 20, 30}, {40, 30, 40, 20, -60}, {10, 50, 50, 30, 45}, {75, 5, 30, 30, 20}, {40, 30, 300, 300, 33}};
  for (const TRectangularRegion& g : regions) {
    for (int step : {1, 2, 5}) {
      SCOPED_TRACE(std::to_string(g.angle) + " step " + std::to_string(step));
      Points in;
      // Emitted points outside the frame are dropped first, because rows may run past the frame
      // edge.
      for (auto [c, r] : Collect([&](const gpu::GridSink& s) { gpu::EmitRegionGrid(&g, step, step, W, H, s); })) {
        if (c >= 0 && c < W && r >= 0 && r < H) in.insert({c, r});
      }
      for (int r = 0; r < H; r += step) {
        for (int c = 0; c < W; c += step) {
          // Points within the band between -2.5 and 1.5 of the border are left unchecked. Only
          // clearly inside points must be present and only clearly outside points absent.
          const double d = Inside(g, c, r);
          // Rounded corners and edges, and rows reaching one column past
          // their right edge, blur the border by up to two pixels.
          if (d > 1.5) {
            EXPECT_TRUE(in.count({c, r})) << "missing " << c << "," << r;
          } else if (d < -2.5) {
            EXPECT_FALSE(in.count({c, r})) << "outside " << c << "," << r;
          }
        }
      }
      // Every kept point must lie on multiples of step in both axes.
      for (auto [c, r] : in) EXPECT_TRUE(c % step == 0 && r % step == 0) << "off the grid " << c << "," << r;
    }
  }
}

TEST(Grid, FarOutRegionsStayBounded) {
  const int W = 64, H = 48;
  // Far away: nothing in the frame; huge around the frame: every grid point.
  const TRectangularRegion far{1e12, -3e11, 50, 50, 30};
  const TRectangularRegion huge{32, 24, 4e9, 4e9, 30};
  // A NaN centre is expected to emit nothing, like the distant region.
  const TRectangularRegion nan{NAN, 10, 10, 10, 0};
  size_t n = 0;
  gpu::EmitRegionGrid(&far, 4, 4, W, H, [&](int, int) { ++n; });
  gpu::EmitRegionGrid(&nan, 4, 4, W, H, [&](int, int) { ++n; });
  EXPECT_EQ(n, 0u);
  Points in;
  for (auto [c, r] : Collect([&](const gpu::GridSink& s) { gpu::EmitRegionGrid(&huge, 4, 4, W, H, s); })) {
    if (c >= 0 && c < W && r >= 0 && r < H) in.insert({c, r});
  }
  // With step 4 the frame holds 16 times 12, or 192, grid points, and the huge region must cover
  // all of them.
  EXPECT_EQ(in.size(), static_cast<size_t>((W / 4) * (H / 4)));
}

TEST(Grid, RegionQuadCorners) {
  struct Case {
    TRectangularRegion g;
    int w, h;
    gpu::PlanePoint corners[4];
  };
  const Case cases[] = {
      {{160, 120, 64, 32, 0}, 320, 240, {{-32, -16}, {32, -16}, {32, 16}, {-32, 16}}},
      {{160, 120, 64, 32, 90}, 320, 240, {{16, -32}, {16, 32}, {-16, 32}, {-16, -32}}},
      {{32, 24, 64, 48, 0}, 64, 48, {{-160, -120}, {160, -120}, {160, 120}, {-160, 120}}},
  };
  for (const Case& c : cases) {
    gpu::PlanePoint p[4];
    gpu::RegionQuadCorners(c.g, c.w, c.h, p);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(p[i].x, c.corners[i].x, 1e-3) << c.g.angle << " corner " << i;
      EXPECT_NEAR(p[i].y, c.corners[i].y, 1e-3) << c.g.angle << " corner " << i;
    }
  }
  const gpu::PlanePoint centre = gpu::PixelCentre(0, 0, 320, 240);
  // Pixel 0 lies half a pixel inside the left edge, at -160, so its centre is at -159.5.
  EXPECT_FLOAT_EQ(centre.x, -159.5f);
  EXPECT_FLOAT_EQ(centre.y, -119.5f);
}

TEST(Toolkit, RepackRows) {
  for (int width : {4, 5, 7}) {
    // Rows are padded to a multiple of 4 bytes with the filler 0xEE, so widths 5 and 7 get a
    // stride of 8 and width 4 keeps 4.
    const int height = 3, stride = (width + 3) & ~3;
    std::vector<uint8_t> frame(static_cast<size_t>(stride) * height, 0xEE);
    for (int r = 0; r < height; ++r) {
      for (int c = 0; c < width; ++c) frame[r * stride + c] = static_cast<uint8_t>(r * 16 + c);
    }
    gpu::CGLToolkit t;
    const bool repacked = t.RepackRows(width, height, frame.data());
    // Only widths that are not a multiple of 4 are repacked. repack() then holds the rows back to
    // back at exactly width bytes.
    EXPECT_EQ(repacked, width % 4 != 0) << width;
    if (!repacked) continue;
    for (int r = 0; r < height; ++r) {
      for (int c = 0; c < width; ++c) EXPECT_EQ(t.repack()[r * width + c], r * 16 + c) << width;
    }
  }
}

}  // namespace
