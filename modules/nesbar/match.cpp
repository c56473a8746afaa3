// One run of the matcher inside the host bracket.
#include "match.h"

#include <cmath>
#include <cstdio>

#include "frame/module_frame.h"
#include "gpu/bracket.h"
#include "gpu/programs.h"

namespace nesbar {
namespace {

using frame::RunArgs;

// Rows are indexed by method and columns follow the Program enum. The binary row uses the same
// names as the grey one for kFull, kMaximum, kWindow and kScatter, and has an empty name for
// kValues, which SetUp skips.
constexpr const char* kProgramFiles[2][CGPUMatch::kProgramCount] = {
    {"PatternMonoPhase1RotScale", "PatternMonoPhase2RotScale", "PatternMonoPhase1", "PatternMonoPhase2",
     "PatternMonoFull", "PatternMaximum", "PatternWindow", "PatternScatter", "PatternValues"},
    {"PatternBinaryPhase1RotScale", "PatternBinaryPhase2RotScale", "PatternBinaryPhase1", "PatternBinaryPhase2",
     "PatternMonoFull", "PatternMaximum", "PatternWindow", "PatternScatter", ""},
};

// Copies text into the host's error buffer and returns false, so a caller can return it directly.
bool FailWith(const RunArgs& a, std::u16string_view text) {
  gpu::CopyError(text, a.errLen, a.errBuf);
  return false;
}

// Zeroing the handle lets a later call, or a new creation, see that there is no texture.
void DeleteTexture(GLuint* t) {
  if (*t) glDeleteTextures(1, t);
  *t = 0;
}

// A single row with one texel per point. It is at least one texel wide, so an empty point set
// still gets a texture, with no data.
GLuint PointTexture(gpu::CGLToolkit& toolkit, const SamplePoints& p) {
  return toolkit.CreateRgbFloatTexture(GL_TEXTURE2, std::max(p.count, 1), 1, p.count ? p.xyz.data() : nullptr);
}

}  // namespace

// Only the result list is freed here; the GL objects go in ReleaseGL, which needs the host
// context.
CGPUMatch::~CGPUMatch() { results.DeleteAll(); }

// Checks the GPU, then builds the white program, each program the method lists, and the copy
// program. The first failure stops the build and leaves its text in message.
bool CGPUMatch::SetUp() {
  if (!gpu::CheckGpuCapabilities(255, message)) return false;
  if (!toolkit.BuildWhiteProgram(255, message)) return false;
  for (int p = 0; p < kProgramCount; ++p) {
    if (p == kScatter) continue;  // built where a grid first needs it
    if (!*kProgramFiles[method][p]) continue;
    if (!gpu::BuildProgramFromFiles("Pattern", kProgramFiles[method][p], &programs[p], true)) {
      gpu::CopyError(u"Error during shader building", 255, message);
      return false;
    }
  }
  return toolkit.BuildCopyProgram(255, message);
}

// Rebuilds every pattern-derived object. Clearing coarsePlanned makes the next render plan the
// coarse stage again for the new pattern.
void CGPUMatch::PreparePattern(Frame* pattern) {
  patternWidth = GetFrameWidth(pattern);
  patternHeight = GetFrameDepth(pattern);
  patternBpp = GetFrameBPP(pattern);
  const uint8_t* pixels = GetFrameDataAddr(pattern);
  DeleteTexture(&patternTexture);
  patternTexture = toolkit.CreateFrameTexture(GL_TEXTURE1, patternWidth, patternHeight, patternBpp, pixels);
  marginX = marginY = PatternMargin(patternWidth, patternHeight);
  const PatternPixels p{patternWidth, patternHeight, patternBpp, pixels};
  patternGrey = GreyImage(p, method == kGreyPattern);
  coarsePlanned = false;
  // The point textures of an earlier grey pattern are left as they are.
  if (method == kBinaryPattern) return;  // compared on a grid, no sample points
  stats = ComputePatternStats(p);
  for (int phase = 0; phase < 2; ++phase) {
    // Each phase's target and maximum come from ReadInputs, and the maximum is capped at
    // kMostPoints.
    points[phase] = SelectPatternSamplePoints(p, stats, targets[phase], std::min(maxima[phase], kMostPoints));
    DeleteTexture(&pointTextures[phase]);
    pointTextures[phase] = PointTexture(toolkit, points[phase]);
  }
}

bool CGPUMatch::Run(const RunArgs& a) {
  // Once SetUp has failed, every later run fails with the stored message and never touches GL.
  if (!usable) return FailWith(a, std::u16string_view(message, frame::BoundedLength(message, 255)));
  // Before the stamps are taken: a refused run leaves the frame and pattern
  // to be taken again.
  std::u16string refusal;
  if (!ReadInputs(a, &refusal)) return FailWith(a, refusal);
  Frame* frame = nullptr;
  int32_t stamp = 0;
  const frame::ParamName frameName = frame::InputName(a, 0);
  if (!frameName.ok || !GetInputFrameTimestamp(a.ctx, 63, frameName.c_str(), &frame, &stamp) || !frame) {
    return FailWith(a, u"Cannot get source frame");
  }
  const int32_t newFrameStamp = stamp;
  const frame::ParamName regionName = frame::InputName(a, 1);
  TRectangularRegion* region = nullptr;
  // The region is optional: without one, region stays null.
  if (!regionName.ok || !GetRectangularRegion(a.ctx, 63, regionName.c_str(), 0, &region)) region = nullptr;
  Frame* pattern = nullptr;
  const frame::ParamName patternName = frame::InputName(a, 2);
  if (!patternName.ok || !GetInputFrameTimestamp(a.ctx, 63, patternName.c_str(), &pattern, &stamp) || !pattern) {
    return FailWith(a, u"Cannot get pattern frame");
  }
  const bool frameChanged = newFrameStamp != frameStamp;
  // The first run builds the pattern whatever its stamp.
  const bool patternChanged = firstRun || stamp != patternStamp;

  // All GL work lies between Lend and the closing sends. Only glUsable lets the textures, stamps
  // and results change.
  gpu::Bracket b(a.ctx, frame, frame, a.errLen, a.errBuf);
  b.Lend();
  b.Send(u"*_IRE");
  if (b.glUsable()) {
    // Taken only where the textures follow them: a run that failed before
    // (no pattern, no GL) must not leave a new stamp on an old texture.
    frameStamp = newFrameStamp;
    patternStamp = stamp;
    const int w = GetFrameWidth(frame), h = GetFrameDepth(frame), depth = GetFrameBPP(frame);
    const uint8_t* pixels = GetFrameDataAddr(frame);
    // SetUp runs once, on the first run with usable GL. Its failure marks the matcher unusable for
    // good.
    if (firstRun) {
      glReady = true;
      if (!SetUp()) {
        usable = false;
        FailWith(a, std::u16string_view(message, frame::BoundedLength(message, 255)));
        b.Send(u"*_URC");
        return false;
      }
    }
    // A new frame size needs new targets of that size.
    if (firstRun || w != width || h != height) {
      DeleteTexture(&sourceTexture);
      sourceTexture = toolkit.CreateFrameTexture(GL_TEXTURE0, w, h, depth, pixels);
      for (int i = 0; i < kTargets; ++i) {
        DeleteTexture(&resultTextures[i]);
        resultTextures[i] = toolkit.CreateRgbFloatTexture(GL_TEXTURE3 + i, w, h, nullptr);
      }
      toolkit.CreateRenderTarget(w, h);
    } else if (frameChanged || depth != bpp) {
      toolkit.UpdateFrameTexture(sourceTexture, GL_TEXTURE0, w, h, depth, pixels);
    }
    // The flag is set here but never cleared here, so a change is still remembered by a later run
    // that smooths.
    frameFresh = frameFresh || firstRun || frameChanged || w != width || h != height || depth != bpp;
    framePixels = pixels;
    width = w;
    height = h;
    bpp = depth;
    // Runs after the sizes and the source texture are set. patternChanged is always true on the
    // first run.
    if (patternChanged) PreparePattern(pattern);
    // A failed render deletes its results and returns before WriteOutputs, so no partial list is
    // written.
    if (!Render(region)) {
      results.DeleteAll();
      FailWith(a, std::u16string_view(message, frame::BoundedLength(message, 255)));
      b.Send(u"*_URC");
      return false;
    }
    // Cleared only after a full render, so a run that fails repeats SetUp and rebuilds the targets
    // next time.
    firstRun = false;
  }
  b.Send(u"*_FRE");
  b.Send(u"*_URC");
  // Also reached when GL was unusable; the results of the last render are then written again.
  WriteOutputs(a);
  return b.ok();
}

// Output 0 receives the count. Outputs 1 to 4 receive, per result index, its coordinate system,
// rectangle, correlation and scale.
void CGPUMatch::WriteOutputs(const RunArgs& a) {
  frame::ParamName names[5];
  for (int i = 0; i < 5; ++i) names[i] = frame::OutputName(a, i);
  double* count = nullptr;
  if (names[0].ok && GetNumber(a.ctx, 63, names[0].c_str(), 0, &count) && count) *count = results.count;
  const TColor colour = GetDrawColor(a.ctx, 1);
  const double thickness = GetDrawThickness(a.ctx, 1);
  int i = 0;
  for (gpu::CListElem* e = results.head; e; e = e->next, ++i) {
    const auto* r = static_cast<const CResultListElem*>(e);
    TCoordinateSystem* cs = nullptr;
    if (names[1].ok && GetCoordinateSystem(a.ctx, 63, names[1].c_str(), i, &cs) && cs) *cs = {r->x, r->y, r->angle};
    TRectangle* rect = nullptr;
    if (names[2].ok && GetRectangle(a.ctx, 63, names[2].c_str(), i, &rect) && rect) {
      *rect = {r->centreX, r->centreY, r->width, r->height, r->rectangleAngle};
    }
    double* p = nullptr;
    if (names[3].ok && GetNumber(a.ctx, 63, names[3].c_str(), i, &p) && p) *p = r->correlation;
    if (names[4].ok && GetNumber(a.ctx, 63, names[4].c_str(), i, &p) && p) *p = r->scale;
    if (drawOutputs) {
      DrawRectangle(a.ctx, r->centreX, r->centreY, r->width, r->height, r->rectangleAngle, thickness, colour);
      char narrow[100];
      std::snprintf(narrow, sizeof narrow, "[%.f, %.f]", r->x, r->y);
      char16_t text[100] = {};
      // ASCII is widened to char16_t, and at most 99 characters keep the zeroed terminator.
      for (int k = 0; k < 99 && narrow[k]; ++k) text[k] = static_cast<unsigned char>(narrow[k]);
      const double t = r->angle * 0.017453292519943295, c = std::cos(t), s = std::sin(t);
      // The label sits half the width back along the match's x axis and half the height plus 25
      // pixels against its normal. At angle 0 that is (x - w/2, y - h/2 - 25).
      const double tx = r->x - r->width / 2 * c + (r->height / 2 + 25) * s;
      const double ty = r->y - r->width / 2 * s - (r->height / 2 + 25) * c;
      DrawString(a.ctx, 99, text, tx, ty, 0, r->angle, colour);
    }
  }
  for (int k = 1; k < 5; ++k) {
    // With no results the highest index is written as -1.
    if (names[k].ok) SetObjectMaxIndex(a.ctx, 63, names[k].c_str(), results.count - 1);
  }
}

// Does nothing when GL was never readied. GL objects are deleted only when the bracket lends the
// context, but the read-back buffer and results are dropped either way.
void CGPUMatch::ReleaseGL(void* hostContext) {
  if (!glReady) return;
  gpu::Bracket b(hostContext);
  if (b.Lend()) {
    toolkit.Release();
    for (GLuint& p : programs) {
      if (p) glDeleteProgram(p);
      p = 0;
    }
    for (GLuint* t : {&sourceTexture, &patternTexture, &pointTextures[0], &pointTextures[1], &coarseFrameTexture,
                      &coarsePatternTexture, &coarsePointTexture, &placeTexture}) {
      DeleteTexture(t);
    }
    // These reset so that the next render smooths the frame again and plans the coarse stage
    // again.
    smoothedRadius = 0;
    frameFresh = true;
    coarsePlanned = false;
    for (GLuint& t : resultTextures) DeleteTexture(&t);
  }
  // Swapping with an empty vector also gives up the buffer's capacity.
  std::vector<float>().swap(readBack);
  results.DeleteAll();
  b.Send(u"*_URC");
  glReady = false;
}

}  // namespace nesbar
