/*
 * Runs the inscribed or enclosing circle method on the GPU and reports a centre and radius. Run
 * reads the inputs and refuses an oversized frame before any GPU work. It then calls RunInBracket,
 * where SetUp builds the programs and textures once, and each run re-uploads the frame, resizes
 * the targets and calls Render. Run reads the outcome from found_, why_ and the centre fields,
 * reset beforehand. It then refuses with a reason, or writes three outputs and draws the circle
 * with a cross. Release deletes every program and texture inside the host's bracket.
 */
#include "incircle.h"

#include <cmath>
#include <string>

#include "catalogue.h"
#include "frame/input_params.h"
#include "gpu/programs.h"

namespace velkon {
namespace {

using frame::RunArgs;

// The refusal of a run that found no circle, naming why.
std::u16string NoCircleText(int method, NoCircle why, bool region) {
  // Any method other than kIncircle gets the enclosing wording.
  std::u16string text =
      method == kIncircle ? u"error: No inscribed circle was found: " : u"error: No enclosing circle was found: ";
  switch (why) {
    case NoCircle::kNoObject:
      return text + (region ? u"no pixel of the region reaches the threshold" : u"no pixel reaches the threshold");
    case NoCircle::kOffRegion:
      return text + u"the region holds no pixel of the frame";
    case NoCircle::kPastLimit:
      return text + (region ? u"every circle centred in the region exceeds the size limit"
                            : u"every circle exceeds the size limit");
  }
  // Reached only for a why value outside the three enumerators.
  return text;
}

// Input i as a magnitude capped at `most` (with the correction warning),
// `absent` when missing; then the array warning.
float Magnitude(const RunArgs& a, int i, float absent, float most) {
  const frame::ParamName name = frame::InputName(a, i);
  double* p = nullptr;
  float v = absent;
  // A negative input counts by its absolute value: a threshold of -0.7 gives 0.7. Infinity exceeds
  // most and is capped with a warning, while NaN fails that comparison and falls back to absent.
  if (name.ok && GetNumber(a.ctx, 63, name.c_str(), 0, &p) && p) {
    const double m = std::fabs(*p);
    v = static_cast<float>(m);
    if (m > most) {
      frame::WarnRealParameterCorrected(a.ctx, 63, name.c_str(), m, most);
      v = most;
    } else if (std::isnan(m)) {
      v = absent;
    }
  }
  // Issued whenever the name resolves, even when no number was read.
  if (name.ok) frame::WarnArrayInput(a.ctx, 63, name.c_str());
  return v;
}

double* Output(const RunArgs& a, int i) {
  const frame::ParamName name = frame::OutputName(a, i);
  double* p = nullptr;
  // Null when the name or value is unavailable, so the caller skips that output.
  return name.ok && GetNumber(a.ctx, 63, name.c_str(), 0, &p) ? p : nullptr;
}

// Each char becomes one char16_t, which carries ASCII text through unchanged.
std::u16string Widen(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

std::u16string FrameSizeProblem(int width, int height) {
  // Widened to long so the product cannot overflow int. E.g. 8192 x 2048 equals 4096 x 4096 and
  // fits, 8192 x 2049 is refused by the pixel count, and 9000 x 10 by the side.
  if (width <= kMaxFrameSide && height <= kMaxFrameSide && static_cast<long>(width) * height <= kMaxFramePixels)
    return {};
  return Widen("error: The frame of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels is beyond the " + std::to_string(kMaxFramePixels) + " pixels (4096 x 4096), at most " +
               std::to_string(kMaxFrameSide) + " a side, that these circles are found in");
}

bool CGPUIncircle::Build(const char* fragment, Program* p, std::initializer_list<const char*> uniforms) {
  if (!gpu::BuildProgramFromFiles("incircle", fragment, &p->id, true)) return false;
  int i = 0;
  // Locations are stored in the order the names are given; every list here has at most four of the
  // five slots.
  for (const char* u : uniforms) p->locations[i++] = glGetUniformLocation(p->id, u);
  return true;
}

bool CGPUIncircle::SetUp(const Frame* source, int errLen, char16_t* errBuf) {
  if (!toolkit_.CheckGpuCapabilitiesAndDefaultProgram(errLen, errBuf)) return false;
  // The mask program serves both methods. The inscribed one adds the column and radius programs,
  // the enclosing one only "outcircle", so column_ keeps id 0 and Release skips it.
  bool built = Build("incircle_mask", &mask_, {"TexChan0", "Threshold", "OriginalY"});
  if (methodIndex_ == kIncircle) {
    built = built && Build("incircle_column", &column_, {"Dist", "Step", "OriginalY"}) &&
            Build("incircle", &radius_, {"Dist", "OriginalX", "Reach", "Limit"});
  } else {
    built = built && Build("outcircle", &radius_, {"Points", "Count"});
  }
  if (!built) {
    gpu::CopyError(u"Error during shader building", errLen, errBuf);
    return false;
  }
  width_ = GetFrameWidth(source);
  height_ = GetFrameDepth(source);
  bpp_ = GetFrameBPP(source);
  sourceTexture_ =
      toolkit_.CreateFrameTexture(GL_TEXTURE0, width_, height_, bpp_, GetFrameDataAddr(const_cast<Frame*>(source)));
  Resize(width_, height_);
  return true;
}

void CGPUIncircle::Resize(int width, int height) {
  // Kept when the textures exist at the same size; otherwise both are recreated with the render
  // target.
  if (distTexture_[0] && width == targetWidth_ && height == targetHeight_) return;
  for (GLuint& t : distTexture_) {
    if (t) glDeleteTextures(1, &t);
    t = toolkit_.CreateLuminanceFloatTexture(GL_TEXTURE1, width, height, nullptr);
  }
  toolkit_.CreateRenderTarget(width, height);
  targetWidth_ = width;
  targetHeight_ = height;
}

bool CGPUIncircle::Run(const RunArgs& a) {
  if (!state_.usable) {
    size_t n = 0;
    while (n < 255 && state_.setupText[n]) ++n;
    // The stored set-up failure is returned on every later run, its text bounded at 255
    // characters.
    return a.fail(std::u16string_view(state_.setupText, n));
  }
  Frame* source = nullptr;
  if (!frame::InputFrame(a, 0, &source) || !source) return a.fail(u"Cannot get source frame");

  TRectangularRegion region{};
  const bool hasRegion = frame::RegionOf(a, 1, &region, true);
  // Threshold defaults to 0.5 and is capped at 1; the size limit defaults to 0 and is capped at
  // 4096.
  threshold = Magnitude(a, 2, 0.5f, 1.f);
  sizeLimit = Magnitude(a, 3, 0.f, 4096.f);
  const bool draw = frame::FlagOr(a, 4, true, true);
  // Refused before any GPU object is made for it: no answer from a part.
  if (const std::u16string problem = FrameSizeProblem(GetFrameWidth(source), GetFrameDepth(source)); !problem.empty())
    return a.fail(problem);

  // A run whose render does not happen answers nothing, not the last pick.
  centreX = centreY = radius = 0;
  found_ = false;
  why_ = NoCircle::kNoObject;
  bool rendered = false;
  const bool ok = gpu::RunInBracket(
      a.ctx, source, source, a.errLen, a.errBuf, state_,
      [&](int len, char16_t* buf) { return SetUp(source, len, buf); },
      [&](int, char16_t*) {
        width_ = GetFrameWidth(source);
        height_ = GetFrameDepth(source);
        bpp_ = GetFrameBPP(source);
        toolkit_.UpdateFrameTexture(sourceTexture_, GL_TEXTURE0, width_, height_, bpp_, GetFrameDataAddr(source));
        Resize(width_, height_);
        Render(hasRegion ? &region : nullptr);
        rendered = true;
        return true;
      });
  // An unusable state after the bracket returns false, leaving whatever text the bracket wrote.
  if (!state_.usable) return false;
  // No circle is no answer: the run is refused, naming why, and writes
  // nothing (a host's refusal keeps its own text).
  if (rendered && !found_) return ok ? a.fail(NoCircleText(methodIndex_, why_, hasRegion)) : false;

  // A negative radius is reported as 0.
  const double values[3] = {centreX, centreY, radius < 0 ? 0.0 : radius};
  for (int i = 0; i < 3; ++i) {
    if (double* p = Output(a, i)) *p = values[i];
  }
  // An enclosing circle of radius 0, around a one-pixel object, is reported but not drawn.
  if (draw && radius > 0) {
    const TColor colour = GetDrawColor(a.ctx, 1);
    const double thick = GetDrawThickness(a.ctx, 1), r = radius;
    DrawCircle(a.ctx, centreX, centreY, r, thick, colour);
    // Each cross arm reaches a tenth of the radius either side of the centre.
    DrawLine(a.ctx, centreX - 0.1 * r, centreY, centreX + 0.1 * r, centreY, thick, colour);
    DrawLine(a.ctx, centreX, centreY - 0.1 * r, centreX, centreY + 0.1 * r, thick, colour);
  }
  for (int i = 0; i < 3; ++i) {
    const frame::ParamName name = frame::OutputName(a, i);
    // Each named output gets maximum index 0, matching the one value written above.
    if (name.ok) SetObjectMaxIndex(a.ctx, 63, name.c_str(), 0);
  }
  return ok;
}

void CGPUIncircle::Release(void* hostContext) {
  gpu::ReleaseInBracket(hostContext, state_, [this] {
    toolkit_.Release();
    for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
      glActiveTexture(unit);
      glDisable(GL_TEXTURE_RECTANGLE_ARB);
    }
    for (Program* p : {&mask_, &column_, &radius_}) {
      if (p->id) glDeleteProgram(p->id);
      *p = {};
    }
    // Zeroed ids and target size make SetUp and Resize create everything afresh on the next run.
    for (GLuint* t : {&sourceTexture_, &distTexture_[0], &distTexture_[1]}) {
      if (*t) glDeleteTextures(1, t);
      *t = 0;
    }
    readBack_ = {};
    targetWidth_ = targetHeight_ = 0;
  });
}

}  // namespace velkon
