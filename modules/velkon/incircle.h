// CGPUIncircle: fragment programs write, for every pixel, the radius of the
// circle centred there (0 for none); the run reads the radius map back and
// picks one pixel: the largest radius (inscribed) or the smallest
// (enclosing). Each program's loop per pixel is bounded by what it is given,
// so the renderer's cap on fragment loops is never reached, and a frame
// beyond the size the passes are bounded for is refused.
#pragma once

#include <GL/glew.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "frame/run_args.h"
#include "gpu/bracket.h"
#include "gpu/gl_toolkit.h"
#include "pick.h"
#include "talvix.h"

namespace velkon {

// The most pixels a frame may have, and the longest side (within what
// textures may have). The shorter side is then at most 4096, so the inscribed
// circle's row search (half the shorter side) stays below the renderer's loop
// cap.
inline constexpr long kMaxFramePixels = 4096L * 4096;
inline constexpr long kMaxFrameSide = 8192;
static_assert(4096 / 2 + 2 < gpu::kFragmentLoopLimit);

// The refusal of a frame beyond those bounds; empty when it fits.
std::u16string FrameSizeProblem(int width, int height);

class CGPUIncircle {
 public:
  explicit CGPUIncircle(int methodIndex) : methodIndex_(methodIndex) {}
  CGPUIncircle(const CGPUIncircle&) = delete;
  CGPUIncircle& operator=(const CGPUIncircle&) = delete;

  bool Run(const frame::RunArgs& a);
  // "*_LRC", every GPU object deleted, "*_URC"; nothing when none exists.
  void Release(void* hostContext);

 private:
  struct Program {
    GLuint id = 0;
    GLint locations[5] = {-1, -1, -1, -1, -1};
  };
  bool SetUp(const Frame* source, int errLen, char16_t* errBuf);
  bool Build(const char* fragment, Program* p, std::initializer_list<const char*> uniforms);
  // The two distance/radius textures and the render target; remade on a new size.
  void Resize(int width, int height);
  void Render(const TRectangularRegion* region);
  // Restricts drawing to the region's pixels as the host counts them; null
  // lifts it.
  void StencilRegion(const TRectangularRegion* region);
  // The object within the region as column distances into texture 0 (0
  // outside the object or the region).
  void RenderMask(const TRectangularRegion* region);
  void RenderIncircle(const TRectangularRegion* region);
  void RenderOutcircle(const TRectangularRegion* region);
  // The enclosing radii of the hull's points in the box (x0, y0, w, h),
  // picked; false when no pixel of the box holds a circle.
  bool PickOutcircleBox(const std::vector<float>& points, int x0, int y0, int w, int h);

  int methodIndex_;
  gpu::CGLToolkit toolkit_;
  gpu::GpuState state_;
  int width_ = 0, height_ = 0, bpp_ = 0;
  int targetWidth_ = 0, targetHeight_ = 0;
  GLuint sourceTexture_ = 0, distTexture_[2] = {0, 0};
  std::vector<float> readBack_;
  Program mask_, column_, radius_;
  float threshold = 0.5f, sizeLimit = 0.f;
  float centreX = 0, centreY = 0, radius = 0;
  // Whether the render picked a circle, and else why not.
  bool found_ = false;
  NoCircle why_ = NoCircle::kNoObject;
};

}  // namespace velkon
