/*
 * Finds areas of steady local direction in the frame in eight GPU passes per Detect call. Each
 * pass runs the orientation program over the frame and integral textures into orientationTarget,
 * filters that into filtrationTarget on a grid of the pass's step, and reads the result back. The
 * CPU side decodes one direction and mark per grid cell, drops weakly supported cells, grows
 * regions of similar direction, tests them, and adds the survivors to regions. Resize creates the
 * targets and BuildShaders the programs; both must run before Detect, and Release frees every GPU
 * object and buffer.
 */
#include "orientation.h"

#include <algorithm>
#include <cmath>

#include "frame/module_frame.h"
#include "gpu/bracket.h"
#include "gpu/gl_toolkit.h"
#include "gpu/programs.h"
#include "grid_neighbour.h"

namespace hoskin {

const TColor rgbaLCyan = {0.6, 1.0, 1.0, 1.0};

namespace {

// Direction components are compared one at a time against this tolerance; a byte step is 1/128, so
// 0.15 allows up to 19 steps of difference.
constexpr float kDirectionTolerance = 0.15f;
constexpr int kMinPoints = 30;
constexpr float kMinMeanNeighbours = 5.8f;
constexpr float kMaxElongation = 2.5f;

// The name is zeroed after deletion, so a second Release deletes nothing.
void DeleteTexture(GLuint* t) {
  if (*t) glDeleteTextures(1, t);
  *t = 0;
}

void DeleteProgram(GLuint* p) {
  if (*p) glDeleteProgram(*p);
  *p = 0;
}

void RemoveAndDelete(gpu::CList& list) { list.DeleteAll(); }

}  // namespace

CBarcodeOrientation::CBarcodeOrientation() = default;

// Only the list elements are freed here; textures and programs are deleted only by Release.
CBarcodeOrientation::~CBarcodeOrientation() {
  regions.DeleteAll();
  workRegions.DeleteAll();
}

// cellCount is set to zero, so the next read-back reallocates the cell arrays even when the grid
// size is unchanged.
void CBarcodeOrientation::Release() {
  CFeature::Release();
  DeleteTexture(&orientationTarget);
  DeleteTexture(&filtrationTarget);
  DeleteProgram(&orientationProgram);
  DeleteProgram(&filtrationProgram);
  RemoveAndDelete(regions);
  RemoveAndDelete(workRegions);
  readBack = {};
  cellDirection = {};
  cellMark = {};
  cellLabel = {};
  cellCount = gridColumns = gridRows = 0;
}

// A non-positive size returns early and keeps the old targets; otherwise both targets are deleted
// and then recreated at the new size.
void CBarcodeOrientation::Resize(int w, int h, int) {
  CFeature::Resize(w, h, 32);
  if (w < 1 || h < 1) return;
  DeleteTexture(&orientationTarget);
  DeleteTexture(&filtrationTarget);
  orientationTarget = toolkit.CreateFrameTexture(GL_TEXTURE0, w, h, 32, nullptr);
  filtrationTarget = toolkit.CreateFrameTexture(GL_TEXTURE0, w, h, 32, nullptr);
}

// Fails with a message in errBuf if either program fails to build; the copy program is built last,
// and its result is the return value.
bool CBarcodeOrientation::BuildShaders(int errLen, char16_t* errBuf) {
  // Built once: a rebuild for a new frame size keeps the white program.
  if (!toolkit.whiteProgram && !toolkit.BuildWhiteProgram(errLen, errBuf)) return false;
  if (!gpu::BuildProgramFromFiles("FTransform", "BarcodeOrientation", &orientationProgram, true)) {
    gpu::CopyError(u"Error during shader building", errLen, errBuf);
    return false;
  }
  // glGetUniformLocation gives -1 for a name the linked program lacks, and glUniform calls ignore
  // location -1.
  orientationTexChan0 = glGetUniformLocation(orientationProgram, "TexChan0");
  orientationTexChan1 = glGetUniformLocation(orientationProgram, "TexChan1");
  orientationSize = glGetUniformLocation(orientationProgram, "Size");
  orientationSensitivity = glGetUniformLocation(orientationProgram, "Sensitivity");
  if (!gpu::BuildProgramFromFiles("FTransform", "BarcodeFiltration", &filtrationProgram, true)) {
    gpu::CopyError(u"Error during shader building", errLen, errBuf);
    return false;
  }
  filtrationTexChan0 = glGetUniformLocation(filtrationProgram, "TexChan0");
  filtrationSize = glGetUniformLocation(filtrationProgram, "Size");
  return toolkit.BuildCopyProgram(errLen, errBuf);
}

// Only the first pass over the whole frame (no region, i == 0) skips the clears; every other pass
// clears both targets before drawing.
void CBarcodeOrientation::Detect(const TRectangularRegion* region, bool draw) {
  for (int i = 0; i < 8; ++i) {
    toolkit.BindFramebufferTexture(orientationTarget);
    toolkit.StencilRegionPixels(region, width, height);
    // A window below one pixel has no grid: the pass is skipped.
    const int s = passSize[i] > 0 ? static_cast<int>(passSize[i]) : 0;
    if (s >= 1) {
      if (region || i > 0) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
      }
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_RECTANGLE_ARB, frameTexture);
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_RECTANGLE_ARB, integralTexture);
      glUseProgram(orientationProgram);
      glUniform1i(orientationTexChan0, 0);
      glUniform1i(orientationTexChan1, 1);
      glUniform1f(orientationSize, static_cast<float>(s));
      glUniform1f(orientationSensitivity, passSensitivity[i]);
      gpu::DrawScreenQuad(GL_TEXTURE1, width, height);

      gpu::AttachColorTarget(filtrationTarget);
      if (region || i > 0) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
      }
      toolkit.StencilRegionGrid(region, s, s, width, height);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_RECTANGLE_ARB, orientationTarget);
      glUseProgram(filtrationProgram);
      glUniform1i(filtrationTexChan0, 0);
      glUniform1f(filtrationSize, static_cast<float>(s));
      gpu::DrawScreenQuad(GL_TEXTURE0, width, height);
      gpu::DisableStencilTest();
      // Runs while filtrationTarget is attached and before EndRender, so the read-back sees the
      // filtered pass.
      BuildRegions(s, draw);
    }
    gpu::EndRender();
  }
}

// The buffer holds width × height RGBA bytes (640 × 480 gives 1,228,800) and is only reallocated
// when that size changes. A pack alignment of 1 keeps rows tightly packed.
void CBarcodeOrientation::BuildRegions(int step, bool draw) {
  const size_t bytes = static_cast<size_t>(width) * height * 4;
  if (readBack.size() != bytes) readBack.assign(bytes, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, readBack.data());
  BuildRegionsFromReadBack(step, draw);
}

int CBarcodeOrientation::Neighbour(int cell, int k) const { return GridNeighbour(cell, k, gridColumns, gridRows); }

bool CBarcodeOrientation::Similar(int a, int b) const {
  return std::fabs(cellDirection[2 * a] - cellDirection[2 * b]) < kDirectionTolerance &&
         std::fabs(cellDirection[2 * a + 1] - cellDirection[2 * b + 1]) < kDirectionTolerance;
}

// Works in place in a single scan, so a cell cleared earlier no longer counts for the cells after
// it. With 8 neighbours and minNeighbours 4, a cell with 3 similar marked neighbours is cleared.
void CBarcodeOrientation::FilterCells(int minNeighbours, bool eightNeighbourhood) {
  const int neighbours = eightNeighbourhood ? 8 : 4;
  for (int cell = 0; cell < cellCount; ++cell) {
    if (!cellMark[cell]) continue;
    int count = 0;
    for (int k = 0; k < neighbours; ++k) {
      const int n = Neighbour(cell, k);
      if (n >= 0 && cellMark[n] && Similar(cell, n)) ++count;
    }
    if (count < minNeighbours) cellMark[cell] = 0;
  }
}

// Depth-first growth that uses an explicit stack, not recursion. Each entered cell is unmarked, so
// it joins at most one region. Its point sits at ((column + 1) × step, (row + 1) × step), the
// pixel it was read from. From the second point on, the mean moves a sixth of the way toward each
// new direction. For example, a mean of 0.5 and a dx of 0.62 give 0.52.
void CBarcodeOrientation::GrowRegion(int seed, float mean[2], CRegionListElem* region, bool draw) {
  const float step = static_cast<float>(region->step);
  // Enters a cell: false when its direction leaves the running mean.
  const auto enter = [&](int cell) {
    const float dx = cellDirection[2 * cell], dy = cellDirection[2 * cell + 1];
    if (std::fabs(dx - mean[0]) >= kDirectionTolerance || std::fabs(dy - mean[1]) >= kDirectionTolerance) {
      return false;
    }
    ++region->pointCount;
    auto* p = new CPointListElem;
    const float x = static_cast<float>(cell % gridColumns) * step + step;
    const float y = static_cast<float>(cell / gridColumns) * step + step;
    p->position = InitFloatVec2(0, 0);
    p->position.x = x;
    p->position.y = y;
    p->cell = cell;
    p->dx = dx;
    p->dy = dy;
    region->minX = std::min(region->minX, x);
    region->maxX = std::max(region->maxX, x);
    region->minY = std::min(region->minY, y);
    region->maxY = std::max(region->maxY, y);
    region->points.Append(p);
    if (draw) {
      const double thickness = GetDrawThickness(region->hostContext, 1);
      DrawLine(region->hostContext, x, y, x + 10 * dx, y + 10 * dy, thickness, rgbaLCyan);
      DrawCircle(region->hostContext, x, y, 1.0, 3.0, rgbaLCyan);
    }
    cellMark[cell] = 0;
    if (region->pointCount > 1) {
      mean[0] = (5 * mean[0] + dx) / 6;
      mean[1] = (5 * mean[1] + dy) / 6;
    }
    cellLabel[cell] = region->id;
    return true;
  };
  // The recursion's frames: a cell and the next neighbour to visit.
  struct Frame {
    int cell, next;
  };
  std::vector<Frame> stack;
  // The mean starts at the seed's own direction, so the seed always enters.
  if (enter(seed)) stack.push_back({seed, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == 8) {
      stack.pop_back();
      continue;
    }
    // top is not used after push_back, which can move the stack's storage; the new cell is
    // explored before the rest of top's neighbours.
    const int n = Neighbour(top.cell, top.next++);
    if (n >= 0 && cellMark[n] && enter(n)) stack.push_back({n, 0});
  }
}

// The grid leaves out the last partial step. A width of 640 with a step of 8 gives 79 columns,
// which sample pixel columns 8 to 632.
void CBarcodeOrientation::BuildRegionsFromReadBack(int step, bool draw) {
  if (step < 1) return;
  gridColumns = std::max(width / step - 1, 0);
  gridRows = std::max(height / step - 1, 0);
  const int cells = gridColumns * gridRows;
  if (cells != cellCount) {
    cellDirection.assign(static_cast<size_t>(cells) * 2, 0.0f);
    cellMark.assign(cells, 0);
    cellLabel.assign(cells, 0);
    cellCount = cells;
  }
  // Region ids and labels restart every pass, so they are only compared within one pass.
  regionCounter = 0;
  for (int r = 0; r < gridRows; ++r) {
    for (int c = 0; c < gridColumns; ++c) {
      const int cell = r * gridColumns + c;
      const uint8_t* px =
          &readBack[(static_cast<size_t>(r + 1) * step * width + static_cast<size_t>(c + 1) * step) * 4];
      // A non-zero green byte marks the cell. Red and blue decode to dx and dy: byte 0 gives -1,
      // 128 gives 0 and 255 gives 0.9921875.
      const bool marked = px[1] != 0;
      cellMark[cell] = marked;
      cellDirection[2 * cell] = marked ? px[0] * 0.0078125f - 1.0f : 0.0f;
      cellDirection[2 * cell + 1] = marked ? px[2] * 0.0078125f - 1.0f : 0.0f;
      cellLabel[cell] = 0;
    }
  }
  FilterCells(4, true);

  // Only every fifth cell can seed a region, and a seed already taken by an earlier region is
  // unmarked and skipped. Tiny regions are made here and removed by the tests below.
  for (int seed = 0; seed < cellCount; seed += 5) {
    if (!cellMark[seed]) continue;
    auto* region = new CRegionListElem;
    region->id = ++regionCounter;
    region->step = step;
    region->columns = gridColumns;
    region->rows = gridRows;
    // The bounds start inverted, so the first point sets all four.
    region->minX = static_cast<float>(width);
    region->maxX = 0;
    region->minY = static_cast<float>(height);
    region->maxY = 0;
    region->hostContext = hostContext;
    workRegions.Append(region);
    float mean[2] = {cellDirection[2 * seed], cellDirection[2 * seed + 1]};
    GrowRegion(seed, mean, region, draw);
  }

  // Removes the work regions a test refuses.
  const auto keepIf = [&](auto keep) {
    CRegionListElem* r = nullptr;
    if (!workRegions.GetFirst(&r)) return;
    while (workRegions.GetCurrent(&r)) {
      if (keep(*r)) {
        workRegions.GetNext(&r);
      } else {
        workRegions.RemoveCurrent();
        delete r;
      }
    }
  };
  // Sets the centre, then refuses regions with fewer than 30 points or a box of zero width or
  // height, as when all points lie on one grid line.
  keepIf([](CRegionListElem& r) {
    r.cx = (r.minX + r.maxX) / 2;
    r.cy = (r.minY + r.maxY) / 2;
    return r.pointCount >= kMinPoints && r.maxX - r.minX != 0 && r.maxY - r.minY != 0;
  });
  // Averages the same-region neighbours per point. A full 6 × 6 block has 4 corners with 3, 16
  // edge cells with 5 and 16 inner cells with 8, giving 220 / 36 ≈ 6.11, so it is kept. The mean
  // direction is stored for the next tests.
  keepIf([&](CRegionListElem& r) {
    float neighbours = 0, sx = 0, sy = 0;
    for (gpu::CListElem* e = r.points.head; e; e = e->next) {
      auto* p = static_cast<CPointListElem*>(e);
      for (int k = 0; k < 8; ++k) {
        const int n = Neighbour(p->cell, k);
        if (n >= 0 && cellLabel[n] == r.id) ++neighbours;
      }
      sx += p->dx;
      sy += p->dy;
    }
    r.meanNeighbours = neighbours / r.pointCount;
    r.dx = sx / r.pointCount;
    r.dy = sy / r.pointCount;
    return r.meanNeighbours >= kMinMeanNeighbours;
  });
  // across and along are the largest distances from the centre perpendicular to and along the mean
  // direction. For example, along 40, across 10 and step 8 give a half width of 18, and 40 ≤ 45
  // keeps the region. A zero mean direction leaves along at 0, so the region is kept.
  keepIf([&](CRegionListElem& r) {
    const float length = std::hypot(r.dx, r.dy);
    float across = 0, along = 0;
    if (length > 0) {
      for (gpu::CListElem* e = r.points.head; e; e = e->next) {
        auto* p = static_cast<CPointListElem*>(e);
        const float x = p->position.x - r.cx, y = p->position.y - r.cy;
        across = std::max(across, std::fabs(r.dy * x - r.dx * y) / length);
        along = std::max(along, std::fabs(r.dx * x + r.dy * y) / length);
      }
    }
    r.halfWidth = across + static_cast<float>(step);
    r.halfLength = along;
    return r.halfLength <= kMaxElongation * r.halfWidth;
  });
  // Refuses a work region that nearly repeats any region already kept, from earlier passes or
  // earlier calls. Close means centres and half widths within 10% of the larger half width, and
  // direction vectors within 0.25. Work regions are not compared with each other.
  keepIf([&](CRegionListElem& w) {
    for (gpu::CListElem* e = regions.head; e; e = e->next) {
      auto* r = static_cast<CRegionListElem*>(e);
      const float m = 0.1f * std::max(w.halfWidth, r->halfWidth);
      if (std::hypot(w.cx - r->cx, w.cy - r->cy) < m && std::hypot(w.dx - r->dx, w.dy - r->dy) < 0.25f &&
          std::fabs(w.halfWidth - r->halfWidth) < m) {
        return false;
      }
    }
    return true;
  });
  // regions is emptied only by Release or the destructor, so survivors from every pass and every
  // call build up there.
  regions.AppendList(&workRegions);
  workRegions.Reset();
}

}  // namespace hoskin
