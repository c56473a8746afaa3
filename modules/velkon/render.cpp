// The passes of the two circles. The inscribed circle: column distances by
// doubling steps, then a row search bounded by half the shorter side. The
// enclosing circle: the object's hull on the CPU, then the radii of a box of
// pixels around the smallest circle of the hull, chunk by chunk of hull
// points with max blending; the box grows until no pixel outside it can win.
#include <algorithm>
#include <cmath>

#include "catalogue.h"
#include "hull.h"
#include "incircle.h"

namespace velkon {
namespace {

// The points one enclosing pass is given: the size of its uniform array and
// of its loop.
constexpr int kHullChunk = 256;
static_assert(kHullChunk < gpu::kFragmentLoopLimit);

enum MaskUniform { kTexChan0, kThreshold, kMaskOriginalY };
enum ColumnUniform { kDist, kStep, kColumnOriginalY };
enum RadiusUniform { kRadiusDist, kOriginalX, kReach, kLimit };
enum HullUniform { kPoints, kCount };

void BindDist(GLuint texture) {
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
}

}  // namespace

void CGPUIncircle::Render(const TRectangularRegion* region) {
  RenderMask(region);
  if (methodIndex_ == kIncircle) {
    RenderIncircle(region);
  } else {
    RenderOutcircle(region);
  }
  gpu::EndRender();
}

void CGPUIncircle::StencilRegion(const TRectangularRegion* region) {
  toolkit_.StencilRegionPixels(region, width_, height_);
}

void CGPUIncircle::RenderMask(const TRectangularRegion* region) {
  toolkit_.BindFramebufferTexture(distTexture_[0]);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  // The region bounds the object: pixels off it stay 0, off the object, as
  // the stencil's marking clears the target. The enclosing circle reads the
  // mask back and tells a region off the frame by kOffRegion there.
  StencilRegion(region);
  if (region && methodIndex_ != kIncircle) {
    glClearColor(kOffRegion, kOffRegion, kOffRegion, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glUseProgram(mask_.id);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, sourceTexture_);
  glUniform1i(mask_.locations[kTexChan0], 0);
  glUniform1f(mask_.locations[kThreshold], threshold);
  glUniform1f(mask_.locations[kMaskOriginalY], static_cast<float>(height_));
  gpu::DrawScreenQuad(GL_TEXTURE0, width_, height_);
  gpu::DisableStencilTest();
}

void CGPUIncircle::RenderIncircle(const TRectangularRegion* region) {
  // No column distance exceeds the one to the rows beyond the frame, at most
  // (height + 1) / 2; the steps 1, 2, 4, ... make every distance below
  // twice the last step exact.
  int from = 0;
  glUseProgram(column_.id);
  glUniform1i(column_.locations[kDist], 1);
  glUniform1f(column_.locations[kColumnOriginalY], static_cast<float>(height_));
  for (int step = 1;; step *= 2) {
    toolkit_.BindFramebufferTexture(distTexture_[1 - from]);
    BindDist(distTexture_[from]);
    glUniform1f(column_.locations[kStep], static_cast<float>(step));
    gpu::DrawScreenQuad(GL_TEXTURE0, width_, height_);
    from = 1 - from;
    if (2 * step > (height_ + 1) / 2) break;
  }

  toolkit_.BindFramebufferTexture(distTexture_[1 - from]);
  StencilRegion(region);
  // Outside the region the target would keep the column distances (the
  // stencil's marking clears to 0).
  glClearColor(kOffRegion, kOffRegion, kOffRegion, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(radius_.id);
  BindDist(distTexture_[from]);
  glUniform1i(radius_.locations[kRadiusDist], 1);
  glUniform1f(radius_.locations[kOriginalX], static_cast<float>(width_));
  // A radius is at most the distance to the frame's edge, half the shorter
  // side and a half; kMaxFrameSide keeps this below the loop cap.
  glUniform1f(radius_.locations[kReach], static_cast<float>((std::min(width_, height_) + 2) / 2));
  glUniform1f(radius_.locations[kLimit], sizeLimit);
  gpu::DrawScreenQuad(GL_TEXTURE0, width_, height_);

  readBack_.resize(static_cast<size_t>(width_) * height_);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width_, height_, GL_RED, GL_FLOAT, readBack_.data());
  const CirclePick pick = PickCircle(readBack_.data(), width_, height_, true);
  centreX = pick.x, centreY = pick.y, radius = pick.r;
  found_ = pick.r > 0;
  if (!found_) why_ = WhyNoCircle(readBack_.data(), readBack_.size());
}

void CGPUIncircle::RenderOutcircle(const TRectangularRegion* region) {
  readBack_.resize(static_cast<size_t>(width_) * height_);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width_, height_, GL_RED, GL_FLOAT, readBack_.data());
  const std::vector<PixelPoint> hull = MaskHull(readBack_.data(), width_, height_);
  centreX = centreY = radius = 0;
  found_ = false;
  if (hull.empty()) {
    why_ = WhyNoCircle(readBack_.data(), readBack_.size());
    return;
  }
  std::vector<float> points;
  points.reserve(2 * hull.size());
  for (const PixelPoint& p : hull) {
    points.push_back(static_cast<float>(p.x) + 0.5f);
    points.push_back(static_cast<float>(p.y) + 0.5f);
  }
  const Circle c = SmallestEnclosingCircle(hull);

  toolkit_.BindFramebufferTexture(distTexture_[1]);
  glDisable(GL_STENCIL_TEST);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  StencilRegion(region);
  // A pixel p has a hull point at least sqrt(R^2 + |p - c|^2) away (c lies
  // among the points on the smallest circle), and the pixel nearest c is
  // within R + 0.71 of every point: the winner lies within sqrt(2 R + 1) of
  // c unless the region or the limit rules pixels out, and then the box
  // doubles until its pick beats every pixel outside it.
  double half = std::ceil(std::sqrt(2 * c.r + 1)) + 2;
  for (;;) {
    const int x0 = static_cast<int>(std::max(0.0, std::floor(c.x - half)));
    const int y0 = static_cast<int>(std::max(0.0, std::floor(c.y - half)));
    const int x1 = static_cast<int>(std::min(width_ - 1.0, std::ceil(c.x + half)));
    const int y1 = static_cast<int>(std::min(height_ - 1.0, std::ceil(c.y + half)));
    found_ = PickOutcircleBox(points, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    double inner = 1e300;
    if (x0 > 0) inner = std::min(inner, c.x - (x0 - 1));
    if (y0 > 0) inner = std::min(inner, c.y - (y0 - 1));
    if (x1 < width_ - 1) inner = std::min(inner, x1 + 1 - c.x);
    if (y1 < height_ - 1) inner = std::min(inner, y1 + 1 - c.y);
    if (inner == 1e300) break;  // the whole frame
    // The least squared radius outside the box, less a margin for rounding.
    const double outside = (c.r * c.r + inner * inner) * (1 - 1e-6) - 0.01;
    // Short of a pick, the limit ends the search only where the box held
    // pixels of the region, all past it: else the region may lie elsewhere.
    const double best = found_ ? radius : sizeLimit;
    if ((found_ || why_ == NoCircle::kPastLimit) && best * best < outside) break;
    half *= 2;
  }
}

bool CGPUIncircle::PickOutcircleBox(const std::vector<float>& points, int x0, int y0, int w, int h) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(x0, y0, w, h);
  // Max blending keeps this under every radius, 0 included.
  glClearColor(kOffRegion, kOffRegion, kOffRegion, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(radius_.id);
  glEnable(GL_BLEND);
  glBlendEquation(GL_MAX);
  glBlendFunc(GL_ONE, GL_ONE);
  const int total = static_cast<int>(points.size() / 2);
  for (int at = 0; at < total; at += kHullChunk) {
    const int n = std::min(kHullChunk, total - at);
    glUniform2fv(radius_.locations[kPoints], n, points.data() + 2 * static_cast<size_t>(at));
    glUniform1f(radius_.locations[kCount], static_cast<float>(n));
    gpu::DrawScreenQuad(GL_TEXTURE0, width_, height_);
  }
  glBlendEquation(GL_FUNC_ADD);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);

  std::vector<float>& box = readBack_;
  box.resize(static_cast<size_t>(w) * h);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(x0, y0, w, h, GL_RED, GL_FLOAT, box.data());
  if (sizeLimit > 0)
    for (float& v : box)
      if (v > sizeLimit) v = kPastLimit;
  const CirclePick pick = PickCircle(box.data(), w, h, false);
  if (pick.r >= 1e38f) {
    why_ = WhyNoCircle(box.data(), box.size());
    return false;
  }
  centreX = static_cast<float>(x0) + pick.x;
  centreY = static_cast<float>(y0) + pick.y;
  radius = pick.r;
  return true;
}

}  // namespace velkon
