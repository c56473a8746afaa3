// The passes of one search: the phases, each shared out among passes that
// stay within what the renderer runs per pixel, the window passes and the
// collection.
#include <algorithm>
#include <string>

#include "gpu/bracket.h"
#include "gpu/grid.h"
#include "gpu/programs.h"
#include "match.h"
#include "smooth.h"
#include "verify.h"

namespace nesbar {
namespace {

// Each call looks the uniform up by name. A name the bound program lacks gives location -1, which
// GL ignores, so Pass can set every uniform for every program alike.
void Uniform1f(GLuint program, const char* name, float v) { glUniform1f(glGetUniformLocation(program, name), v); }
void Uniform2f(GLuint program, const char* name, float x, float y) {
  glUniform2f(glGetUniformLocation(program, name), x, y);
}
void Uniform1i(GLuint program, const char* name, int v) { glUniform1i(glGetUniformLocation(program, name), v); }

// Leaves unit as the active texture unit for later calls; binding 0 clears the unit's rectangle
// binding.
void Bind(GLenum unit, GLuint texture) {
  glActiveTexture(unit);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
}

// Takes ownership of with. The old texture is deleted only when non-zero, so a handle never
// created passes through.
void Replace(GLuint* texture, GLuint with) {
  if (*texture) glDeleteTextures(1, texture);
  *texture = with;
}

// The target of the passes that is neither a nor b.
int Other(int a, int b) {
  // The smallest non-negative int equal to neither argument, and -1 excludes nothing: Other(0, -1)
  // is 1, Other(0, 2) is 1 and Other(1, 0) is 2. Among targets 0 to 2 it picks one that a pass can
  // write without overwriting what it reads.
  int t = 0;
  while (t == a || t == b) ++t;
  return t;
}

// Where the k-th of the packed places lies: in blocks of 4 x 4, perRow
// blocks a row of blocks.
void PackedAt(size_t k, size_t perRow, size_t* x, size_t* y) {
  // Blocks fill a row of blocks left to right, and places fill a block row by row. For k = 21 and
  // perRow = 3 this is block 1, offset 5, so x = 5 and y = 1. For k = 50 it is block 3, offset 2,
  // so x = 2 and y = 4.
  const size_t b = k / 16, j = k % 16;
  *x = b % perRow * 4 + j % 4;
  *y = b / perRow * 4 + j / 4;
}

// The rows of a packing of count places, perRow blocks a row (one row of
// blocks at least).
long PackedRows(size_t count, long perRow) {
  // Blocks are rounded up, then rows of blocks. 33 places at 2 blocks a row make 3 blocks, 2 rows
  // of blocks and 8 pixel rows; 0 places still give 4 rows.
  const long blocks = std::max<long>((static_cast<long>(count) + 15) / 16, 1);
  return (blocks + perRow - 1) / perRow * 4;
}

// Only the lower-left cols x rows of the texture is rewritten, and the rest keeps its contents.
// The texture stays bound on unit 3.
void UploadRgba(GLuint texture, int cols, int rows, const float* data) {
  glActiveTexture(GL_TEXTURE3);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, cols, rows, GL_RGBA, GL_FLOAT, data);
}

}  // namespace

// Draws program p once into resultTextures[target]. texChan3 and texChan4 name earlier targets
// read on units 3 and 4, and -1 leaves that unit unbound. The phase chooses the sample points,
// score and step; the share gives this pass's part of the work. The viewport and stencil the
// caller set stay in force.
void CGPUMatch::Pass(Program p, int phase, int target, int texChan3, int texChan4, const Share& share) {
  const GLuint prog = programs[p];
  gpu::AttachColorTarget(resultTextures[target]);
  glUseProgram(prog);
  // Phase 0 reads the smoothed frame, pattern and points only when PlanCoarse chose a radius.
  // Phase 1 always reads the unsmoothed ones.
  const bool smoothed = phase == 0 && coarseRadius > 0;
  const SamplePoints& pts = smoothed ? coarsePoints : points[phase];
  Bind(GL_TEXTURE0, smoothed ? coarseFrameTexture : sourceTexture);
  Bind(GL_TEXTURE1, smoothed ? coarsePatternTexture : patternTexture);
  Bind(GL_TEXTURE2, smoothed ? coarsePointTexture : pointTextures[phase]);
  Bind(GL_TEXTURE3, texChan3 >= 0 ? resultTextures[texChan3] : 0);
  Bind(GL_TEXTURE4, texChan4 >= 0 ? resultTextures[texChan4] : 0);
  // Samplers TexChan0 to TexChan4 are tied to units 0 to 4 on every pass, whether or not the
  // program uses them.
  for (int unit = 0; unit < 5; ++unit) Uniform1i(prog, ("TexChan" + std::to_string(unit)).c_str(), unit);
  Uniform1f(prog, "PatternMapLen", static_cast<float>(pts.count));
  const std::vector<float>& values = smoothed ? coarseValues : pointValues[phase];
  if (!values.empty()) {
    // Values are stored as triples, so the count sent is size / 3. They are filled by TakeValues
    // for grey patterns only.
    glUniform3fv(glGetUniformLocation(prog, "UPoints"), static_cast<GLsizei>(values.size() / 3), values.data());
  }
  // These are integer halves: a pattern 7 wide shifts by 3, and its ULast is 6.
  Uniform2f(prog, "Shift", static_cast<float>(patternWidth / 2), static_cast<float>(patternHeight / 2));
  Uniform2f(prog, "ULast", static_cast<float>(patternWidth - 1), static_cast<float>(patternHeight - 1));
  Uniform1f(prog, "PatternMean", pts.mean);
  Uniform1f(prog, "PatternNormPow2", pts.sumSq);
  Uniform1f(prog, "Score", scores[phase]);
  Uniform1f(prog, "USpacing", static_cast<float>(coarse.spacing));
  Uniform2f(prog, "UOrigin", static_cast<float>(gridOrigin[0]), static_cast<float>(gridOrigin[1]));
  // Phase 0 uses coarseStep and phase 1 samplingStep, both set by PlanCoarse.
  Uniform1f(prog, "Step", static_cast<float>(steps[phase]));
  Uniform1f(prog, "Threshold", binaryThreshold);
  Uniform1f(prog, "UAngleStart", plan.angleStart);
  Uniform1f(prog, "UAngleStep", plan.angleStep);
  Uniform1f(prog, "UNumAngleSteps", static_cast<float>(plan.angleSteps));
  Uniform1f(prog, "UScaleStart", plan.scaleStart);
  Uniform1f(prog, "UScaleStepUnder", plan.scaleStepUnder);
  Uniform1f(prog, "UScaleStepOver", plan.scaleStepOver);
  Uniform1f(prog, "UNumScaleStepsUnder", static_cast<float>(plan.scaleStepsUnder));
  Uniform1f(prog, "UNumScaleStepsOver", static_cast<float>(plan.scaleStepsOver));
  // This local bool hides the member steps array for the rest of the method. A plan with no angle
  // steps sends a zero range and a zero first step, whatever angleRange and angleStep hold.
  const bool steps = plan.angleSteps > 0;
  Uniform1f(prog, "UAngleRange", steps ? plan.angleRange : 0.0f);
  Uniform1f(prog, "UWholeTurn", plan.wholeTurn ? 1.0f : 0.0f);
  Uniform1f(prog, "UAngleStep1", steps ? plan.angleStep : 0.0f);
  Uniform1f(prog, "UAngleStep2", plan.refineAngleStep);
  // The whole span of scales: 4 steps of 0.1 under and 2 of 0.25 over give 0.9.
  Uniform1f(prog, "UScaleRange", plan.scaleStepsOver * plan.scaleStepOver + plan.scaleStepsUnder * plan.scaleStepUnder);
  // The under step where there is one, else the over step, which is 0 when scales do not vary.
  Uniform1f(prog, "UScaleStep1", plan.scaleStepUnder > 0 ? plan.scaleStepUnder : plan.scaleStepOver);
  Uniform1f(prog, "UScaleStep2", plan.refineScaleStep);
  Uniform1f(prog, "Stage", share.stage);
  Uniform1f(prog, "UClimbSteps", share.climbSteps);
  Uniform1f(prog, "UFirstScale", share.firstScale);
  Uniform1f(prog, "UFirstAngle", share.firstAngle);
  Uniform1f(prog, "UPoseCount", share.poseCount);
  Uniform1f(prog, "URefineAngleSteps", share.refineAngles);
  Uniform1f(prog, "UBandFirst", share.bandFirst);
  Uniform1f(prog, "UBandLast", share.bandLast);
  Uniform1f(prog, "UFirstPass", share.firstPass ? 1.0f : 0.0f);
  Uniform1f(prog, "UFinal", share.final ? 1.0f : 0.0f);
  // This holds only in phase 1 after PackPlaces succeeded; placeTexture, on unit 5, then holds
  // each packed pixel's frame place.
  const bool packed = phase == 1 && packedCols > 0;
  Uniform1f(prog, "UPacked", packed ? 1.0f : 0.0f);
  if (packed) {
    Bind(GL_TEXTURE5, placeTexture);
    Uniform1i(prog, "TexChan5", 5);
  }
  gpu::DrawScreenQuad(GL_TEXTURE0, width, height);
}

// Renders the values program into a float texture one row high and pts.count wide, then reads 3
// floats per point back into out. With no points, out stays empty and nothing is drawn. It returns
// with framebuffer 0 bound, so a caller must bind its own target again, as Render does.
void CGPUMatch::TakeValues(GLuint pattern, GLuint pointTexture, const SamplePoints& pts, std::vector<float>* out) {
  out->clear();
  if (pts.count <= 0) return;
  // Drawn by the renderer itself, so that each value is the very float the
  // passes took when they read the pattern at the point. The row has a
  // framebuffer of its own: the frame's stencil would clip it to the frame.
  const GLuint row = toolkit.CreateRgbFloatTexture(GL_TEXTURE5, pts.count, 1, nullptr);
  GLuint framebuffer = 0;
  glGenFramebuffersEXT(1, &framebuffer);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  gpu::AttachColorTarget(row);
  const GLuint prog = programs[kValues];
  glUseProgram(prog);
  Bind(GL_TEXTURE1, pattern);
  Bind(GL_TEXTURE2, pointTexture);
  Uniform1i(prog, "TexChan1", 1);
  Uniform1i(prog, "TexChan2", 2);
  Uniform1f(prog, "PatternMean", pts.mean);
  // The viewport and stencil state are saved here and restored below, because the row is drawn at
  // a viewport of its own.
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const GLboolean stencil = glIsEnabled(GL_STENCIL_TEST);
  glDisable(GL_STENCIL_TEST);
  glViewport(0, 0, pts.count, 1);
  gpu::DrawScreenQuad(GL_TEXTURE0, pts.count, 1);
  // Sized before the read, so that glReadPixels has count x 3 floats to fill.
  out->resize(static_cast<size_t>(pts.count) * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, pts.count, 1, GL_RGB, GL_FLOAT, out->data());
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  if (stencil) glEnable(GL_STENCIL_TEST);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glDeleteFramebuffersEXT(1, &framebuffer);
  glDeleteTextures(1, &row);
}

// Runs the window program twice: along x, from from into via with reachX, then along y, from via
// into into with reachY. from and into may be the same target, as Render uses them, but via must
// differ from both.
void CGPUMatch::WindowBest(int from, int via, int into, long reachX, long reachY) {
  const GLuint prog = programs[kWindow];
  glUseProgram(prog);
  Uniform1i(prog, "TexChan0", 0);
  const struct {
    int from, into;
    float ax, ay;
    long reach;
  } passes[] = {{from, via, 1, 0, reachX}, {via, into, 0, 1, reachY}};
  for (const auto& p : passes) {
    gpu::AttachColorTarget(resultTextures[p.into]);
    Bind(GL_TEXTURE0, resultTextures[p.from]);
    Uniform2f(prog, "Axis", p.ax, p.ay);
    Uniform1f(prog, "Reach", static_cast<float>(p.reach));
    gpu::DrawScreenQuad(GL_TEXTURE0, width, height);
  }
}

// Runs the window program along x into via, then the maximum program along y into into. The second
// pass reads the row windows on unit 0 and the untouched from on unit 1, so via and into must
// differ from from and from each other.
void CGPUMatch::Maximum(int from, int via, int into, long reachX, long reachY) {
  GLuint prog = programs[kWindow];
  glUseProgram(prog);
  Uniform1i(prog, "TexChan0", 0);
  gpu::AttachColorTarget(resultTextures[via]);
  Bind(GL_TEXTURE0, resultTextures[from]);
  Uniform2f(prog, "Axis", 1, 0);
  Uniform1f(prog, "Reach", static_cast<float>(reachX));
  gpu::DrawScreenQuad(GL_TEXTURE0, width, height);

  prog = programs[kMaximum];
  glUseProgram(prog);
  Uniform1i(prog, "TexChan0", 0);
  Uniform1i(prog, "TexChan1", 1);
  gpu::AttachColorTarget(resultTextures[into]);
  Bind(GL_TEXTURE0, resultTextures[via]);
  Bind(GL_TEXTURE1, resultTextures[from]);
  Uniform1f(prog, "Reach", static_cast<float>(reachY));
  gpu::DrawScreenQuad(GL_TEXTURE0, width, height);
}

// Into target 0 (cleared by the grid's marking, where the grid is not). The
// renderer shades pixels in blocks, a block's pixels all at once: on a
// sparse grid most of each block's work was thrown away, so the grid's
// places are scored packed side by side (by way of targets 1 and 2), then
// put back in their places. A grid of every pixel is scored in place, by way
// of target 2.
int CGPUMatch::Phase1(long perCorrelation, const GridBox& box) {
  // Without a search there is one share for grey patterns or one per row band for binary ones. A
  // search replaces these with its coarse poses, shared out among passes by the per-correlation
  // cost.
  std::vector<Share> shares = PlainShares(0);
  if (plan.search) {
    const std::vector<PoseWindow> windows = SharePoses(CoarseScales(plan), CoarseAngles(plan), 0, 0, perCorrelation);
    shares.assign(windows.size(), Share{});
    for (size_t i = 0; i < windows.size(); ++i) shares[i].Take(windows, i);
  }
  const int spacing = coarse.spacing;
  const size_t n = shares.size();
  gridOrigin[0] = gridOrigin[1] = 0;
  // Spacing 1 scores every pixel in place. The passes alternate between targets 0 and 2, and each
  // reads the other on unit 4.
  if (spacing == 1) {
    for (size_t i = 0; i < n; ++i) {
      // The last pass lands in target 0.
      const int into = (n - 1 - i) % 2 == 0 ? 0 : 2;
      // The targets are counted back from the last pass: with 3 passes they are 0, 2, 0. A pass
      // into 0 reads 2 (2 - 0), and one into 2 reads 0.
      Pass(plan.search ? kPhase1RotScale : kPhase1, 0, into, -1, 2 - into, shares[i]);
    }
    return 0;
  }
  // The box starts as {width, height, -1, -1} and grows only for grid points inside the frame, so
  // first past last means no point lay inside.
  if (box.firstX > box.lastX || box.firstY > box.lastY) return 0;  // no place: target 0 stays cleared
  gridOrigin[0] = box.firstX;
  gridOrigin[1] = box.firstY;
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  glDisable(GL_STENCIL_TEST);
  // One pixel per grid place, counted from the box's corner: x from 10 to 50 at spacing 8 gives 6
  // columns. The stencil marks frame places, not this packed layout, so it is turned off.
  glViewport(0, 0, (box.lastX - box.firstX) / spacing + 1, (box.lastY - box.firstY) / spacing + 1);
  int packed = 1;
  for (size_t i = 0; i < n; ++i) {
    // Alternates between targets 1 and 2 with the last pass in 1, each pass reading the other on
    // unit 4. After the loop, packed names the target that holds the final scores.
    packed = (n - 1 - i) % 2 == 0 ? 1 : 2;
    Pass(plan.search ? kPhase1RotScale : kPhase1, 0, packed, -1, 3 - packed, shares[i]);
  }
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  // Turned back on for the scatter: the stencil marks the grid's places, so only those pixels of
  // target 0 are written.
  glEnable(GL_STENCIL_TEST);
  const GLuint prog = programs[kScatter];
  gpu::AttachColorTarget(resultTextures[0]);
  glUseProgram(prog);
  Bind(GL_TEXTURE0, resultTextures[packed]);
  Uniform1i(prog, "TexChan0", 0);
  Uniform1f(prog, "USpacing", static_cast<float>(spacing));
  Uniform2f(prog, "UOrigin", static_cast<float>(box.firstX), static_cast<float>(box.firstY));
  // Only the grid's box holds places to put back.
  glEnable(GL_SCISSOR_TEST);
  glScissor(box.firstX, box.firstY, box.lastX - box.firstX + 1, box.lastY - box.firstY + 1);
  gpu::DrawScreenQuad(GL_TEXTURE0, width, height);
  glDisable(GL_SCISSOR_TEST);
  // The coarse results always end in target 0.
  return 0;
}

// A grey pattern gets one default share, and a binary one gets a share per row band. Each band is
// flagged as first or final, and Pass sends these flags as UFirstPass and UFinal. No bands means
// no shares, so no pass is drawn.
std::vector<Share> CGPUMatch::PlainShares(int phase) const {
  if (method != kBinaryPattern) return {Share{}};
  const std::vector<RowBand> bands = ShareRows(GridOf(patternWidth, patternHeight, steps[phase]), steps[phase]);
  std::vector<Share> shares(bands.size());
  for (size_t i = 0; i < bands.size(); ++i) {
    shares[i].bandFirst = static_cast<float>(bands[i].first);
    shares[i].bandLast = static_cast<float>(bands[i].last);
    shares[i].firstPass = i == 0;
    shares[i].final = i + 1 == bands.size();
  }
  return shares;
}

// The climb runs at most kClimbSteps (256) steps, in one of three ways. It runs packed when
// PackPlaces succeeded and a step fits a pass; otherwise several steps per pass in place;
// otherwise each step's neighbours are spread over several passes. Returns the target that holds
// the climb's state.
int CGPUMatch::Climb(int state, int coarse, long perCorrelation) {
  Share s;
  s.final = false;
  const long perPass = ClimbStepsPerPass(perCorrelation);
  if (perPass > 0 && packedCols > 0) return PackedClimb(state, coarse, perPass);
  if (perPass > 0) {
    s.stage = 1;
    // Each pass takes perPass steps and the last takes the rest: perPass 100 gives 100, 100 and
    // 56. Each pass writes the target that is neither the current state nor coarse, so coarse is
    // never written here.
    for (long done = 0; done < kClimbSteps; done += perPass) {
      s.climbSteps = static_cast<float>(std::min(perPass, kClimbSteps - done));
      const int next = Other(state, coarse);
      Pass(kPhase2RotScale, 1, next, state, -1, s);
      state = next;
    }
    return state;
  }
  // A step's neighbours shared out among passes, the step's best so far
  // handed on; the last pass of a step moves the climb.
  s.stage = 3;
  // The reach is 1 along an axis only where that axis varies. With both varying there are 3 x 3 =
  // 9 neighbour poses starting at (-1, -1); with angles alone, 1 x 3.
  const long scaleReach = plan.scaleStepUnder > 0 || plan.scaleStepOver > 0 ? 1 : 0;
  const long angleReach = plan.angleSteps > 0 && plan.angleStep > 0 ? 1 : 0;
  const std::vector<PoseWindow> windows =
      SharePoses(2 * scaleReach + 1, 2 * angleReach + 1, -scaleReach, -angleReach, perCorrelation);
  // Every step runs all the windows, for kClimbSteps steps with no early end.
  for (long step = 0; step < kClimbSteps; ++step) {
    int partial = -1;
    for (size_t i = 0; i < windows.size(); ++i) {
      s.Take(windows, i);
      // A target that is neither the state nor the step's partial best so far; this pass reads
      // those two on units 3 and 4.
      const int into = Other(state, partial);
      Pass(kPhase2RotScale, 1, into, state, partial, s);
      (s.final ? state : partial) = into;
    }
  }
  return state;
}

// Gathers the places coarse kept (channel 0 above 0), packs them in 4 x 4 blocks into placeTexture
// and records them in packedPixels. It fails, leaving packedCols at 0, when the frame is under 4
// pixels in either direction or the packing needs more rows than the frame has.
bool CGPUMatch::PackPlaces(int coarse) {
  packedCols = packedRows = 0;
  // Only whole blocks are used: a frame 10 wide packs 8 columns, 2 blocks a row.
  const int cols = width / 4 * 4;
  if (cols < 4 || height < 4) return false;
  packedWork.resize(static_cast<size_t>(width) * height * 3);
  gpu::AttachColorTarget(resultTextures[coarse]);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_RGB, GL_FLOAT, packedWork.data());
  // Taken by blocks of 4 x 4 of the frame, so that a packed block holds
  // places that lie together and climb alike.
  packedPixels.clear();
  for (int by = 0; by < height; by += 4) {
    for (int bx = 0; bx < width; bx += 4) {
      // The min clips the last blocks where the frame's size is not a multiple of 4.
      for (int y = by; y < std::min(by + 4, height); ++y) {
        const float* row = packedWork.data() + static_cast<size_t>(y) * width * 3;
        for (int x = bx; x < std::min(bx + 4, width); ++x) {
          if (row[3 * x] > 0.0f) packedPixels.push_back(y * width + x);
        }
      }
    }
  }
  const long perRow = cols / 4;
  const long rows = PackedRows(packedPixels.size(), perRow);
  // Example: a 10 x 10 frame with every place kept has 100 places, 7 blocks, 4 rows of blocks and
  // 16 pixel rows. That is more than 10, so the places are scored in place instead.
  if (rows > height) return false;
  // Texels without a place stay -1 in every channel.
  std::vector<float> places(static_cast<size_t>(cols) * rows * 4, -1.0f);
  for (size_t k = 0; k < packedPixels.size(); ++k) {
    size_t px = 0, py = 0;
    PackedAt(k, perRow, &px, &py);
    const int at = packedPixels[k];
    const float* coarseResult = packedWork.data() + static_cast<size_t>(at) * 3;
    float* place = places.data() + (py * cols + px) * 4;
    place[0] = static_cast<float>(at % width);
    place[1] = static_cast<float>(at / width);
    // Each packed texel holds the place's x and y plus channels 1 and 2 of its coarse result.
    place[2] = coarseResult[1];
    place[3] = coarseResult[2];
  }
  Replace(&placeTexture, toolkit.CreateRgbaFloatTexture(GL_TEXTURE5, cols, static_cast<int>(rows), places.data()));
  packedCols = cols;
  packedRows = static_cast<int>(rows);
  return true;
}

// Reads the packed results back, puts each place's three values at its frame pixel and uploads the
// whole frame into target; pixels with no place end at 0. It relies on packedPixels and packedWork
// left by PackPlaces. Clearing packedCols ends packed scoring for later passes.
void CGPUMatch::UnpackPlaces(int target) {
  std::vector<float> packed(static_cast<size_t>(packedCols) * packedRows * 3);
  gpu::AttachColorTarget(resultTextures[target]);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, packedCols, packedRows, GL_RGB, GL_FLOAT, packed.data());
  std::fill(packedWork.begin(), packedWork.end(), 0.0f);
  const size_t perRow = static_cast<size_t>(packedCols) / 4;
  for (size_t k = 0; k < packedPixels.size(); ++k) {
    size_t px = 0, py = 0;
    PackedAt(k, perRow, &px, &py);
    std::copy_n(packed.data() + (py * packedCols + px) * 3, 3,
                packedWork.data() + static_cast<size_t>(packedPixels[k]) * 3);
  }
  glActiveTexture(GL_TEXTURE3);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, resultTextures[target]);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, width, height, GL_RGB, GL_FLOAT, packedWork.data());
  packedCols = packedRows = 0;
}

// Most places end their climb within a step or two, and a block of the
// renderer's climbs until its slowest place is done: each pass climbs only
// the places still climbing, packed anew, for a few steps (doubled each
// pass). A climb split among passes ends where it would in one.
int CGPUMatch::PackedClimb(int state, int coarse, long perPass) {
  // Climb states have four channels; channel 3 above 1.5 marks a place that is still climbing.
  const size_t n = packedPixels.size(), cols = static_cast<size_t>(packedCols);
  const long perRow = packedCols / 4;
  std::vector<float> work(cols * packedRows * 4), states(n * 4);
  gpu::AttachColorTarget(resultTextures[state]);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, packedCols, packedRows, GL_RGBA, GL_FLOAT, work.data());
  std::vector<size_t> climbing;
  for (size_t k = 0; k < n; ++k) {
    size_t px = 0, py = 0;
    PackedAt(k, perRow, &px, &py);
    std::copy_n(work.data() + (py * cols + px) * 4, 4, states.data() + k * 4);
    // Only these places are repacked and drawn in the rounds below.
    if (states[k * 4 + 3] > 1.5f) climbing.push_back(k);
  }
  std::vector<float> places(cols * packedRows * 4);
  // Packs the given places to the front of the packing, writes their x and y (channels 2 and 3
  // stay -1) and their states, then uploads both. Only the first rows rows of each texture change.
  const auto layOut = [&](const std::vector<size_t>& which, long rows) {
    std::fill_n(places.begin(), cols * rows * 4, -1.0f);
    std::fill_n(work.begin(), cols * rows * 4, 0.0f);
    for (size_t i = 0; i < which.size(); ++i) {
      size_t px = 0, py = 0;
      PackedAt(i, perRow, &px, &py);
      const size_t k = which[i], at = (py * cols + px) * 4;
      places[at] = static_cast<float>(packedPixels[k] % width);
      places[at + 1] = static_cast<float>(packedPixels[k] / width);
      std::copy_n(states.data() + k * 4, 4, work.data() + at);
    }
    UploadRgba(placeTexture, packedCols, static_cast<int>(rows), places.data());
    UploadRgba(resultTextures[state], packedCols, static_cast<int>(rows), work.data());
  };
  Share s;
  s.final = false;
  s.stage = 1;
  const int next = Other(state, coarse);
  long done = 0;
  // Each round climbs min(steps, perPass, steps left), with steps doubling each round. With
  // perPass 8 the rounds take 1, 2, 4, 8, 8 and so on, until 256 steps are done or no place still
  // climbs.
  for (long steps = 1; !climbing.empty() && done < kClimbSteps; steps *= 2) {
    const long take = std::min({steps, perPass, kClimbSteps - done});
    const long rows = PackedRows(climbing.size(), perRow);
    layOut(climbing, rows);
    // Only the rows that hold climbing places are drawn.
    glViewport(0, 0, packedCols, static_cast<GLsizei>(rows));
    s.climbSteps = static_cast<float>(take);
    // The state target is read and next is written. layOut uploads the states back into state each
    // round, so state keeps its name throughout.
    Pass(kPhase2RotScale, 1, next, state, -1, s);
    // Reads from next, which Pass left attached.
    glReadPixels(0, 0, packedCols, static_cast<GLsizei>(rows), GL_RGBA, GL_FLOAT, work.data());
    std::vector<size_t> still;
    for (size_t i = 0; i < climbing.size(); ++i) {
      size_t px = 0, py = 0;
      PackedAt(i, perRow, &px, &py);
      std::copy_n(work.data() + (py * cols + px) * 4, 4, states.data() + climbing[i] * 4);
      if (states[climbing[i] * 4 + 3] > 1.5f) still.push_back(climbing[i]);
    }
    climbing.swap(still);
    done += take;
  }
  // Every place again, where the climb left it, for the refinement.
  std::vector<size_t> all(n);
  for (size_t k = 0; k < n; ++k) all[k] = k;
  // All places go back to their packed positions, with their states uploaded into state and the
  // viewport reset to the whole packing, for the refinement passes in Phase2.
  layOut(all, packedRows);
  glViewport(0, 0, packedCols, packedRows);
  return state;
}

// Without a search, sums are built over the row-band passes (one pass for grey). Each pass reads
// coarse on unit 3 and the sums so far on unit 4; with coarse at 0 the targets go 1, 2, 1 and so
// on. With a search the order is the climb's start, the climb, then the refinement.
int CGPUMatch::Phase2(int coarse, long perCorrelation) {
  if (!plan.search) {
    int sums = -1;
    for (const Share& s : PlainShares(1)) {
      const int into = Other(coarse, sums);
      Pass(kPhase2, 1, into, coarse, sums, s);
      sums = into;
    }
    return sums;
  }
  // The renderer shades blocks of 4 x 4 pixels, each block until its
  // slowest pixel is done: the kept places, scattered, left most of a
  // block's work thrown away. They are scored packed side by side.
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // When packing fails, the places are scored in place at the frame's own viewport.
  if (PackPlaces(coarse)) glViewport(0, 0, packedCols, packedRows);
  Share s;
  s.final = false;
  const int start = Other(coarse, -1);
  // This pass runs at stage 0, the Share default.
  Pass(kPhase2RotScale, 1, start, coarse, -1, s);  // the climb's start
  const int state = Climb(start, coarse, perCorrelation);
  const long scaleReach = RefineScaleReach(plan), angleReach = RefineAngleReach(plan);
  s.stage = 2;
  s.refineAngles = static_cast<float>(angleReach);
  // The refinement poses surround the climb's end: reaches 2 and 3 give 5 x 7 = 35 poses starting
  // at (-2, -3). They are shared among passes, each handing on the best so far on unit 4.
  const std::vector<PoseWindow> windows =
      SharePoses(2 * scaleReach + 1, 2 * angleReach + 1, -scaleReach, -angleReach, perCorrelation);
  int best = -1;
  for (size_t i = 0; i < windows.size(); ++i) {
    s.Take(windows, i);
    const int into = Other(state, best);
    Pass(kPhase2RotScale, 1, into, state, best, s);
    best = into;
  }
  // The viewport changed only when packing succeeded, so only then is it restored and the results
  // put back at their frame pixels.
  if (packedCols > 0) {
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    UnpackPlaces(best);
  }
  return best;
}

namespace {

// The phase's points at least `inset` pixels inside the pattern, their mean
// and spread taken from image.
SamplePoints Inside(const SamplePoints& all, const PatternImage& image, int inset) {
  // Keeps points in [inset, size - inset) along both axes: inset 4 on a width of 20 keeps x from 4
  // up to but not including 16. The mean and the sum of squared deviations are read at the
  // truncated coordinates. If no point is kept, both stay at the SamplePoints defaults.
  SamplePoints out;
  double sum = 0;
  for (int i = 0; i < all.count; ++i) {
    const float x = all.xyz[3 * i], y = all.xyz[3 * i + 1];
    if (x < inset || y < inset || x >= image.width - inset || y >= image.height - inset) continue;
    out.xyz.insert(out.xyz.end(), {x, y, 0.0f});
    ++out.count;
    sum += image.At(static_cast<int>(x), static_cast<int>(y));
  }
  if (out.count == 0) return out;
  out.mean = static_cast<float>(sum / out.count);
  double sq = 0;
  for (int i = 0; i < out.count; ++i) {
    const double d = image.At(static_cast<int>(out.xyz[3 * i]), static_cast<int>(out.xyz[3 * i + 1])) - out.mean;
    sq += d * d;
  }
  out.sumSq = static_cast<float>(sq);
  return out;
}

// Takes x and y of each point; z is dropped.
std::vector<ComparedPoint> Compared(const SamplePoints& p) {
  std::vector<ComparedPoint> out;
  for (int i = 0; i < p.count; ++i) out.push_back({p.xyz[3 * i], p.xyz[3 * i + 1]});
  return out;
}

}  // namespace

// The key gathers what the coarse plan depends on, and planning reruns only when the key changes
// or no plan was made yet. Scores and steps are set on every call, because correlation[0] and
// coarseGiven are not in the key.
void CGPUMatch::PlanCoarse() {
  const bool binary = method == kBinaryPattern;
  CoarseKey key;
  key.patternStamp = patternStamp;
  key.step = binary ? samplingStep : 0;
  key.points = binary ? 0 : points[0].count;
  key.threshold = binary ? binaryThreshold : 0;
  // Half the coarse angle step in radians, or 0 without angle steps; halfScale is half the larger
  // scale step.
  key.halfTurn = plan.search && plan.angleSteps > 0 ? plan.angleStep / 2 : 0;
  key.halfScale = plan.search ? std::max(plan.scaleStepUnder, plan.scaleStepOver) / 2 : 0;
  key.requested = correlation[1];
  if (!coarsePlanned || !(key == coarseKey)) {
    const int most = std::min(marginX, marginY);
    coarseStep = samplingStep;
    // A new plan starts unsmoothed. Textures from an earlier smoothed plan are kept but not read
    // while coarseRadius is 0.
    coarseRadius = 0;
    if (binary) {
      const PatternImage image = Thresholded(patternGrey, binaryThreshold);
      // The binary grid compares pattern pixels at multiples of coarseStep, row by row.
      coarseStep = CoarseBinaryStep(image, samplingStep);
      const BinaryGrid g = GridOf(patternWidth, patternHeight, coarseStep);
      std::vector<ComparedPoint> compared;
      for (long r = 0; r < g.rows; ++r)
        for (long c = 0; c < g.cols; ++c)
          compared.push_back({static_cast<float>(c * coarseStep), static_cast<float>(r * coarseStep)});
      coarse = PlanCoarseStage(image, compared, most, key.halfTurn, key.halfScale, key.requested);
    } else {
      coarse = PlanCoarseStage(patternGrey, Compared(points[0]), most, key.halfTurn, key.halfScale, key.requested);
      const int radius = CoarseRadius(patternGrey, key.halfTurn > 0 || key.halfScale > 0);
      if (radius > 0) {
        const PatternImage smooth = Smoothed(patternGrey, radius);
        // Points within 2 * radius of an edge are dropped, and the mean and spread come from the
        // smoothed pattern.
        SamplePoints inside = Inside(points[0], smooth, 2 * radius);
        if (inside.count >= kLeastCoarsePoints) {
          const CoarseStage s =
              PlanCoarseStage(smooth, Compared(inside), most, key.halfTurn, key.halfScale, key.requested);
          // The smoothed plan is kept only when its cost is strictly lower; its pattern and points
          // textures are then replaced.
          if (CoarseCost(s) < CoarseCost(coarse)) {
            coarse = s;
            coarseRadius = radius;
            coarsePoints = std::move(inside);
            Replace(&coarsePatternTexture,
                    toolkit.CreateLuminanceFloatTexture(GL_TEXTURE1, smooth.width, smooth.height, smooth.value.data()));
            Replace(&coarsePointTexture,
                    toolkit.CreateRgbFloatTexture(GL_TEXTURE2, coarsePoints.count, 1, coarsePoints.xyz.data()));
          }
        }
      }
    }
    coarseKey = key;
    coarsePlanned = true;
  }
  // A first of two values may only keep more places.
  scores[0] = coarseGiven ? std::min(correlation[0], coarse.score) : coarse.score;
  scores[1] = correlation[1];
  steps[0] = coarseStep;
  steps[1] = samplingStep;
}

void CGPUMatch::SmoothFrame() {
  // Smoothing runs only while a radius is in use, and then only for a new frame or one smoothed at
  // another radius.
  if (coarseRadius == 0 || (!frameFresh && smoothedRadius == coarseRadius)) return;
  FrameGrey(framePixels, width, height, bpp, &smoothFrame);
  Smooth(&smoothFrame, width, height, coarseRadius, &smoothWork);
  Replace(&coarseFrameTexture, toolkit.CreateLuminanceFloatTexture(GL_TEXTURE0, width, height, smoothFrame.data()));
  smoothedRadius = coarseRadius;
  frameFresh = false;
}

// Reads the whole of target and leaves it unchanged if no value is above 0. Otherwise RescoreWhole
// scores every place again against the whole pattern (thresholded for binary patterns), and the
// new scores are written back into target.
void CGPUMatch::RescoreWholePattern(int target) {
  readBack.resize(static_cast<size_t>(width) * height * 3);
  gpu::AttachColorTarget(resultTextures[target]);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_RGB, GL_FLOAT, readBack.data());
  if (std::none_of(readBack.begin(), readBack.end(), [](float v) { return v > 0.0f; })) return;
  const bool binary = method == kBinaryPattern;
  PatternImage frame;
  frame.width = width;
  frame.height = height;
  FrameGrey(framePixels, width, height, bpp, &frame.value);
  if (binary) frame = Thresholded(frame, binaryThreshold);
  PoseReach reach;
  if (plan.search) {
    // The passes' last steps: the truth lies within half of one either side.
    reach.halfTurn = plan.angleSteps > 0 || plan.angleRange > 0 ? plan.refineAngleStep / 2 : 0.0f;
    reach.halfScale = plan.scaleStepUnder > 0 || plan.scaleStepOver > 0 ? plan.refineScaleStep / 2 : 0.0f;
    // The scales run from scaleStart to the end of the span: 0.8 with 2 under steps of 0.1 gives
    // 0.8 to 1.0.
    reach.lowScale = plan.scaleStart;
    reach.highScale =
        plan.scaleStart + plan.scaleStepsUnder * plan.scaleStepUnder + plan.scaleStepsOver * plan.scaleStepOver;
    reach.angles = AnglesOf(plan);
  }
  std::vector<float> rescored(readBack.size());
  RescoreWhole(readBack.data(), rescored.data(), binary ? Thresholded(patternGrey, binaryThreshold) : patternGrey,
               frame, correlation[1], reach, binary ? FullCorrelation : GreyCorrelation);
  glActiveTexture(GL_TEXTURE3);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, resultTextures[target]);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, width, height, GL_RGB, GL_FLOAT, rescored.data());
}

// Plans the search and refuses one that is too large. It then scores coarsely on the grid and
// spreads the best within half a spacing to each pixel. Phase 2 runs on that, then two local
// maxima around a rescoring, and the matches are collected from the last. Returns false with
// message set on a refusal or a shader that fails to build.
bool CGPUMatch::Render(const TRectangularRegion* region) {
  plan = MakePlan(search);
  PlanCoarse();
  SmoothFrame();
  const int spacing = coarse.spacing;
  // Without a region, the search covers the frame centred and inset by the margins on each side.
  const TRectangularRegion whole{width / 2.0, height / 2.0, static_cast<double>(width - 2 * marginX),
                                 static_cast<double>(height - 2 * marginY), 0.0};
  long grid = 0;
  GridBox box{width, height, -1, -1};
  gpu::EmitRegionGrid(region ? region : &whole, spacing, spacing, width, height, [&](int x, int y) {
    // Every grid point is counted, even one outside the frame; only points inside grow the box.
    ++grid;
    if (x < 0 || y < 0 || x >= width || y >= height) return;  // no pixel, never marked
    box = {std::min(box.firstX, x), std::min(box.firstY, y), std::max(box.lastX, x), std::max(box.lastY, y)};
  });
  const long perCorrelation[2] = {CorrelationCost(method, points[0].count, patternWidth, patternHeight, steps[0]),
                                  CorrelationCost(method, points[1].count, patternWidth, patternHeight, steps[1])};
  // Each phase is checked with its own step and points, and the first refusal is copied into
  // message, at most 255 long.
  for (int phase = 0; phase < 2; ++phase) {
    const bool binary = method == kBinaryPattern;
    const BinaryGrid g = GridOf(patternWidth, patternHeight, steps[phase]);
    const std::u16string refusal =
        RefuseSearch({plan, patternWidth, patternHeight, binary ? steps[phase] : 1, grid, perCorrelation[phase],
                      binary ? g.rows * g.cols : points[phase].count, binary ? g.cols : 0});
    if (!refusal.empty()) {
      gpu::CopyError(refusal, 255, message);
      return false;
    }
  }
  // The scatter program is built on first need, and only for a sparse grid.
  if (spacing > 1 && !programs[kScatter] &&
      !gpu::BuildProgramFromFiles("Pattern", "PatternScatter", &programs[kScatter], true)) {
    gpu::CopyError(u"Error during shader building", 255, message);
    return false;
  }
  toolkit.BindFramebufferTexture(resultTextures[0]);
  if (method == kGreyPattern) {
    TakeValues(patternTexture, pointTextures[0], points[0], &pointValues[0]);
    TakeValues(patternTexture, pointTextures[1], points[1], &pointValues[1]);
    if (coarseRadius > 0) TakeValues(coarsePatternTexture, coarsePointTexture, coarsePoints, &coarseValues);
    // TakeValues leaves framebuffer 0 bound, so target 0's framebuffer is bound again.
    toolkit.BindFramebufferTexture(resultTextures[0]);
  }
  toolkit.StencilRegionGrid(region ? region : &whole, spacing, spacing, width, height);
  const int coarseTarget = Phase1(perCorrelation[0], box);
  gpu::DisableStencilTest();
  // The best coarse result within half the grid's spacing of each pixel, for
  // phase 2: a copy lies that near the grid point that keeps it.
  const long half = (spacing + 1) / 2;
  // Half the spacing, rounded up: spacing 5 gives 3 and spacing 1 gives 1. from and into are both
  // coarseTarget, with target 2 used between the passes.
  WindowBest(coarseTarget, 2, coarseTarget, WindowReach(half, width), WindowReach(half, height));
  const int fine = Phase2(coarseTarget, perCorrelation[1]);

  // These are the two targets besides fine: fine 1 gives via 0 and local 2.
  const int via = Other(fine, -1), local = Other(fine, via);
  Maximum(fine, via, local, WindowReach(marginX / 2, width), WindowReach(marginY / 2, height));
  RescoreWholePattern(local);
  // The one target besides local and via, which is fine's own when fine is one of 0 to 2; fine's
  // values are no longer read by then.
  const int kept = Other(local, via);
  Maximum(local, via, kept, WindowReach(patternWidth / 2, width), WindowReach(patternHeight / 2, height));
  readBack.resize(static_cast<size_t>(width) * height * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // Reads kept, the last target that Maximum attached.
  glReadPixels(0, 0, width, height, GL_RGB, GL_FLOAT, readBack.data());
  lastScale =
      CollectMatches(readBack.data(), width, height, patternWidth, patternHeight, maxMatches, AnglesOf(plan), results);
  gpu::EndRender();
  return true;
}

}  // namespace nesbar
