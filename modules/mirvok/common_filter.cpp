/*
 * Runs one GPU filter on a host frame. Run checks the method, reads the source frame, an optional
 * activity region and the filter's parameters. Inside a gpu::Bracket it then sets up GL objects on
 * the first usable run, or refreshes the source texture on later runs, and calls Render. Render
 * marks the region in the stencil buffer, optionally copies the source outside it, and runs the
 * filter program inside it. Derived filters supply ReadParameters and replace InitGL, SetUniforms,
 * Draw, CreateObjects, RefillObjects and ReleaseExtra; state_ carries set-up status and error text
 * from run to run.
 */
#include "common_filter.h"

#include <algorithm>
#include <iterator>

#include "frame/module_frame.h"
#include "gpu/programs.h"

namespace mirvok {
namespace {

// Counts characters up to the first zero but never past capacity, so an unterminated buffer still
// yields a bounded view.
size_t StoredLength(const char16_t* text, size_t capacity) {
  size_t n = 0;
  while (n < capacity && text[n]) ++n;
  return n;
}

}  // namespace

// Pairs the shared "Vertex" shader with the given fragment file; on failure a fixed message is
// written to errBuf.
bool BuildFilterProgram(const char* fragmentFile, GLuint* program, int errLen, char16_t* errBuf) {
  if (gpu::BuildProgramFromFiles("Vertex", fragmentFile, program, true)) return true;
  gpu::CopyError(u"Error during shader building", errLen, errBuf);
  return false;
}

// Stops at the first failing step, leaving that step's message in errBuf.
bool CGPUCommonFilter::InitGL(int errLen, char16_t* errBuf) {
  return toolkit_.CheckGpuCapabilitiesAndDefaultProgram(errLen, errBuf) && toolkit_.BuildCopyProgram(errLen, errBuf) &&
         toolkit_.BuildColorProgram(errLen, errBuf);
}

// Run calls this before InitGL on the first run, because derived set-up reads width_, height_ and
// bpp_.
void CGPUCommonFilter::SetSize(int width, int height, int bpp) {
  width_ = width;
  height_ = height;
  bpp_ = bpp;
}

// Draws one quad over the whole frame; the region is honoured by the stencil state Render sets,
// not here.
void CGPUCommonFilter::Draw(const TRectangularRegion*) { gpu::DrawScreenQuad(GL_TEXTURE0, width_, height_); }

void CGPUCommonFilter::BindSource() const {
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, sourceTexture_);
}

// Turns stencil writes off and lets only pixels whose stencil bit is not 1, those outside the
// region, pass.
void CGPUCommonFilter::OutsideRegionOnly() {
  glEnable(GL_STENCIL_TEST);
  glStencilMask(0);
  glStencilFunc(GL_NOTEQUAL, 1, 1);
}

void CGPUCommonFilter::Render(const TRectangularRegion* region) {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (region) {
    // The region's pixels as the host counts them: one whose edge falls on a
    // half pixel keeps its last row and column.
    toolkit_.StencilRegionPixels(region, width_, height_);
    glLoadIdentity();
    DrawOutputs();
  } else {
    glDisable(GL_STENCIL_TEST);
  }
  // Clears to transparent black, so with a region and no copy, pixels outside the region stay
  // black.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  if (region && copyRegion_) {
    OutsideRegionOnly();
    glUseProgram(toolkit_.copyProgram);
    glUniform1i(toolkit_.texChan0Location, 0);
    BindSource();
    gpu::DrawScreenQuad(GL_TEXTURE0, width_, height_);
  }
  // Stencil writes stay off and the filter touches only pixels marked 1; with no region the test
  // was turned off above, so the filter covers the frame.
  glStencilMask(0);
  glStencilFunc(GL_EQUAL, 1, 1);
  glUseProgram(filterProgram_);
  BindSource();
  glUniform1i(texChan0_, 0);
  SetUniforms();
  Draw(region);
  glUseProgram(0);
  // Restores stencil writes and turns the test off again.
  glStencilMask(~0u);
  glDisable(GL_STENCIL_TEST);
}

void CGPUCommonFilter::DrawOutputs() {
  // Draws only when the flag is set and Run found a region, using the copy held in region_.
  if (!drawOutputs_ || !hasRegion_) return;
  DrawRectangle(hostContext_, region_.cx, region_.cy, region_.width, region_.height, region_.angle,
                GetDrawThickness(hostContext_, 2), GetDrawColor(hostContext_, 2));
}

void CGPUCommonFilter::CreateObjects(const uint8_t* pixels) {
  sourceTexture_ = toolkit_.CreateFrameTexture(GL_TEXTURE0, width_, height_, bpp_, pixels);
}

void CGPUCommonFilter::RefillObjects(const uint8_t* pixels) {
  toolkit_.UpdateFrameTexture(sourceTexture_, GL_TEXTURE0, width_, height_, bpp_, pixels);
}

void CGPUCommonFilter::ReleaseGL(void* hostContext) {
  // Base objects are released first, then ReleaseExtra handles the derived ones; each handle is
  // zeroed so a repeated release deletes nothing twice.
  gpu::ReleaseInBracket(hostContext, state_, [this] {
    toolkit_.Release();
    glActiveTexture(GL_TEXTURE0);
    if (sourceTexture_) glDeleteTextures(1, &sourceTexture_);
    sourceTexture_ = 0;
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    if (filterProgram_) glDeleteProgram(filterProgram_);
    filterProgram_ = 0;
    ReleaseExtra();
  });
}

bool CGPUCommonFilter::Run(const RunArgs& a) {
  if (!Serves(methodIndex_)) return a.fail(u"internal error - request with wrong method id");
  // After a failed set-up, later runs fail with the stored set-up message.
  if (!state_.usable) {
    return a.fail(std::u16string_view(state_.setupText, StoredLength(state_.setupText, 255)));
  }
  // Kept for DrawOutputs, which calls the host during Render.
  hostContext_ = a.ctx;
  frame::FrameRows src;
  if (!frame::InputRows(a, 0, &src)) return a.fail(u"Cannot get source frame");

  const frame::ParamName regionName = frame::InputName(a, 1);
  TRectangularRegion* region = nullptr;
  hasRegion_ = regionName.ok && GetRectangularRegion(a.ctx, 63, regionName.c_str(), 0, &region) && region;
  // Copied so the region outlives the host's pointer for Render and DrawOutputs.
  if (hasRegion_) region_ = *region;
  const TRectangularRegion* activity = hasRegion_ ? &region_ : nullptr;
  // A failure here returns false as ReadParameters left it, with no message added.
  if (!ReadParameters(a)) return false;

  Frame* out = nullptr;
  if (!frame::OutputFrame(a, 0, src.width, src.depth, 32, &out)) return a.fail(u"Unknown target frame");

  gpu::Bracket bracket(a.ctx, src.frame, out, a.errLen, a.errBuf);
  bracket.Lend();
  bracket.Send(u"*_IRE");
  if (bracket.glUsable()) {
    if (state_.firstRun) {
      // A partial set-up leaves objects behind for the release.
      state_.objectsExist = true;
      // Cleared so a message from InitGL is not mixed with an older one.
      std::fill(std::begin(state_.setupText), std::end(state_.setupText), 0);
      SetSize(src.width, src.depth, src.bpp);
      if (!InitGL(255, state_.setupText)) {
        state_.usable = false;
        // InitGL was given 255 characters, so slot 255 keeps the text terminated.
        state_.setupText[255] = 0;
        gpu::CopyError(std::u16string_view(state_.setupText, StoredLength(state_.setupText, 255)), a.errLen, a.errBuf);
        // The host's context is still lent: give it back.
        bracket.Send(u"*_URC");
        AfterBracket(a);
        return false;
      }
      CreateObjects(src.data);
    } else {
      // The frame size may change between runs, so it is set before the texture is refilled at
      // that size.
      SetSize(src.width, src.depth, src.bpp);
      RefillObjects(src.data);
    }
    Render(activity);
    // Set only after a render, so if GL was not usable, set-up is tried again on the next run.
    state_.firstRun = false;
  }
  bracket.Send(u"*_POF");
  bracket.Send(u"*_FRE");
  bracket.Send(u"*_URC");
  AfterBracket(a);
  return bracket.ok();
}

}  // namespace mirvok
