/*
 * Draws a Haar gradient picture of a frame into the current framebuffer from a summed-area table
 * that is built on the CPU and kept on the GPU. BuildShaders fetches the uniform locations that
 * Render later feeds. CreateSourceTexture or RefillSourceTexture puts the frame on unit 0.
 * UploadSplitIntegral computes the two-part table and loads it into the rectangle texture on unit
 * 1. Render marks the region in the stencil, optionally copies the source outside it, then runs
 * GradientDirection where the stencil bit is 1.
 */
#include "haar_orientation.h"

#include "gpu/bracket.h"
#include "gpu/programs.h"

namespace tarnis {

void CHaarOrientation::Release() {
  CFeature::Release();
  glActiveTexture(GL_TEXTURE0);
  if (sourceTexture) glDeleteTextures(1, &sourceTexture);
  sourceTexture = 0;
  if (gradientProgram) glDeleteProgram(gradientProgram);
  gradientProgram = 0;
  texChan1Location = sizeLocation = modeLocation = negativeLocation = unitLocation = -1;
  // Swapping with an empty vector frees the table's capacity, which clear alone would keep.
  std::vector<float>().swap(split.entries);
}

bool CHaarOrientation::BuildShaders(int errLen, char16_t* errBuf) {
  if (!toolkit.BuildWhiteProgram(errLen, errBuf)) return false;
  if (!gpu::BuildProgramFromFiles("FTransform", "GradientDirection", &gradientProgram, true)) {
    gpu::CopyError(u"Error during shader building", errLen, errBuf);
    return false;
  }
  glUseProgram(gradientProgram);
  texChan1Location = glGetUniformLocation(gradientProgram, "TexChan1");
  sizeLocation = glGetUniformLocation(gradientProgram, "Size");
  modeLocation = glGetUniformLocation(gradientProgram, "Mode");
  negativeLocation = glGetUniformLocation(gradientProgram, "Negative");
  unitLocation = glGetUniformLocation(gradientProgram, "Unit");
  glUseProgram(0);
  return toolkit.BuildCopyProgram(errLen, errBuf);
}

void CHaarOrientation::CreateSourceTexture(int bpp, const uint8_t* pixels) {
  glActiveTexture(GL_TEXTURE0);
  if (sourceTexture) glDeleteTextures(1, &sourceTexture);
  sourceTexture = toolkit.CreateFrameTexture(GL_TEXTURE0, width, height, bpp, pixels);
}

void CHaarOrientation::RefillSourceTexture(int bpp, const uint8_t* pixels) {
  toolkit.UpdateFrameTexture(sourceTexture, GL_TEXTURE0, width, height, bpp, pixels);
}

bool CHaarOrientation::UploadSplitIntegral(int w, int h, int bpp, const uint8_t* pixels) {
  GLint most = 0;
  // The size is checked before the table is computed, so an oversized frame fails without any CPU
  // work.
  glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE_ARB, &most);
  if (w > most || h > most) return false;
  // Rows are padded to 32-bit boundaries and bpp is in bits: w=10 at 24 bpp gives (240+31)/32*4 =
  // 32 bytes for 30 bytes of pixels.
  const size_t stride = static_cast<size_t>((w * bpp + 31) / 32) * 4;
  if (!ComputeSplitIntegral(w, h, bpp, pixels, stride, &split)) return false;
  // integralTexture comes from Resize, which runs on a size change or when no texture exists yet.
  if (w != width || h != height || !integralTexture) Resize(w, h, bpp);
  // Hi parts as luminance, rests as alpha.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, integralTexture);
  // Each row holds 2w floats of 4 bytes, so an alignment of 4 never adds padding between rows.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_LUMINANCE_ALPHA32F_ARB, w, h, 0, GL_LUMINANCE_ALPHA, GL_FLOAT,
               split.entries.data());
  return true;
}

void CHaarOrientation::Render(const TRectangularRegion* region) {
  toolkit.StencilRegionPixels(region, width, height);
  // Colour only: the region just marked in the stencil stays.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  if (copyRegion && region) {
    glEnable(GL_STENCIL_TEST);
    // A zero write mask keeps the region marks unchanged, so the gradient pass below sees the same
    // stencil; NOTEQUAL 1 copies the source only outside the region.
    glStencilMask(0);
    glStencilFunc(GL_NOTEQUAL, 1, 1);
    glUseProgram(toolkit.copyProgram);
    glUniform1i(toolkit.texChan0Location, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, sourceTexture);
    gpu::DrawScreenQuad(GL_TEXTURE0, width, height);
  }

  glStencilMask(0);
  glStencilFunc(GL_EQUAL, 1, 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, integralTexture);
  glUseProgram(gradientProgram);
  glUniform1i(texChan1Location, 1);
  glUniform1f(sizeLocation, windowSize);
  glUniform1i(modeLocation, gradientMode);
  glUniform1i(negativeLocation, negative);
  // The unit comes from the last UploadSplitIntegral and must match the table now in the texture.
  glUniform1f(unitLocation, split.unit);
  gpu::DrawScreenQuad(GL_TEXTURE1, width, height);

  glUseProgram(0);
  // Restores stencil writes so that the next StencilRegionPixels and clears can change the stencil
  // again.
  glStencilMask(~0u);
  glDisable(GL_STENCIL_TEST);
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace tarnis
