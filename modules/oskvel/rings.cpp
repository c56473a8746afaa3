// Ring scans round a particle's centroid: how often a circle crosses the
// particle's border, and how far those crossings lie from its holes.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "inside.h"
#include "qualifier.h"

namespace oskvel {

namespace {

// A crossing is where the ring passes from outside the outline to inside it
// or back; the samples on the outline itself belong to neither side. So a
// ring grazing along the border crosses nothing, and one through a narrow
// tip (two crossings a few pixels apart, its inside only two or three
// pixels wide) crosses twice.
struct RingScan {
  const LabelInside* cells;
  int count = 0;
  LabelInside::Cell side = LabelInside::kOwn;  // the last side seen; kOwn: none yet
  LabelInside::Cell firstSide = LabelInside::kOwn;
  bool onBorder = false;  // a border pixel since the last side sample
  int bx = 0, by = 0;     // the first of those: where the ring met the border
  bool firstBorder = false;
  int fx = 0, fy = 0;  // the border met before the first side sample
  // Second scan only: hole centroids and the farthest crossing from each.
  const std::vector<RingPoint>* holes = nullptr;
  std::vector<int64_t>* farthest = nullptr;

  void Cross(int x, int y) {
    ++count;
    if (!farthest) return;
    for (size_t k = 0; k < holes->size(); ++k) {
      const int64_t dx = x - (*holes)[k].x, dy = y - (*holes)[k].y;
      (*farthest)[k] = std::max((*farthest)[k], dx * dx + dy * dy);
    }
  }
};

bool RingCallback(void* user, int x, int y, unsigned) {
  RingScan& s = *static_cast<RingScan*>(user);
  const LabelInside::Cell c = s.cells->At(x, y);
  if (c == LabelInside::kOwn) {
    if (!s.onBorder) s.onBorder = true, s.bx = x, s.by = y;
    return true;
  }
  if (s.side == LabelInside::kOwn) {
    s.firstSide = c;
    s.firstBorder = s.onBorder, s.fx = s.bx, s.fy = s.by;
  } else if (c != s.side) {
    s.onBorder ? s.Cross(s.bx, s.by) : s.Cross(x, y);
  }
  s.side = c;
  s.onBorder = false;
  return true;
}

}  // namespace

namespace {

int CountCrossings(const Frame* mark, const LabelInside& cells, double cx, double cy, double r,
                   const std::vector<RingPoint>* holes, std::vector<int64_t>* farthest) {
  RingScan s{&cells};
  if (holes && farthest) {
    farthest->assign(holes->size(), 0);
    s.holes = holes;
    s.farthest = farthest;
  }
  const TRing ring{cx, cy, r, r, 0.0, 360.0};
  ScanRing(mark, &ring, 1, &s, 1, RingCallback);
  // The circle closes: a side that differs at its start and its end was
  // crossed where the scan began.
  if (s.side != LabelInside::kOwn && s.side != s.firstSide) {
    if (s.onBorder)
      s.Cross(s.bx, s.by);
    else if (s.firstBorder)
      s.Cross(s.fx, s.fy);
    else
      s.Cross(static_cast<int>(std::lround(cx + r)), static_cast<int>(std::lround(cy)));
  }
  return s.count;
}

}  // namespace

int CountRingCrossings(const Frame* mark, int label, const LabelBox& box, double cx, double cy, double r,
                       const std::vector<RingPoint>* holes, std::vector<int64_t>* farthest) {
  return CountCrossings(mark, LabelInside(mark, label, box.minX, box.minY, box.maxX, box.maxY), cx, cy, r, holes,
                        farthest);
}

void CQualifierMain::ScanRings(size_t index) {
  Particle& p = particles[index];
  const double maxR = p.maxRadius > 0 ? p.maxRadius : 1.0;
  const double minRatio = p.minRadius / maxR, rmsRatio = p.rmsRadius / maxR;
  const double cx = p.centroidX, cy = p.centroidY;

  p.ringRms = 0.1f;
  p.ringMid = 0.1f;
  p.holeDistance = 0;
  if (rmsRatio >= 0.85) return;
  const LabelInside cells(Mark(), p.label, p.boxMinX, p.boxMinY, p.boxMaxX, p.boxMaxY);
  p.ringRms = static_cast<float>(CountCrossings(Mark(), cells, cx, cy, p.rmsRadius, nullptr, nullptr) / 10.0);
  if (minRatio < 0.85) {
    std::vector<RingPoint> centres;
    for (int h : p.holes) {
      const Particle& hole = particles[static_cast<size_t>(h)];
      centres.push_back({hole.centroidX, hole.centroidY});
    }
    std::vector<int64_t> farthest;
    const double r = (static_cast<double>(p.minRadius) + p.maxRadius) / 2;
    p.ringMid = static_cast<float>(CountCrossings(Mark(), cells, cx, cy, r, &centres, &farthest) / 10.0);
    if (!centres.empty()) {
      p.holeDistance = 1;
      for (size_t k = 0; k < centres.size(); ++k) {
        // A concentric hole (a washer) sits at distance 0: floored at a pixel.
        const double apart = std::max(1.0, std::hypot(double(centres[k].x) - cx, double(centres[k].y) - cy));
        p.holeDistance *= std::sqrt(static_cast<double>(farthest[k])) / apart;
      }
    }
  }
}

}  // namespace oskvel
