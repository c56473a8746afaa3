/*
 * Wraps the GL calls a pass needs around rectangle textures. It builds small shader programs,
 * creates float textures and 8, 24 or 32-bit frame textures, and owns one framebuffer whose depth
 * and stencil share a single renderbuffer. Stencil passes draw the chosen region with the white
 * program while colour writes are masked, which leaves 1 in the stencil wherever it was drawn, so
 * later passes touch only those pixels. The white program must be built and the framebuffer bound
 * before a stencil pass, and EndRender returns to the default framebuffer and back buffer. A
 * reusable byte buffer holds 8-bit frames whose rows need repacking.
 */
#include "gpu/gl_toolkit.h"

#include <algorithm>
#include <cstring>

#include "gpu/bracket.h"
#include "gpu/grid.h"
#include "gpu/programs.h"
#include "gpu/region_runs.h"

namespace gpu {
namespace {

// One message for every shader build failure; the compiler's own log goes to debug output through
// PrintShaderInfoLog instead.
constexpr char16_t kShaderBuildError[] = u"Error during shader building";

// Clamped coordinates and nearest filtering, so each texel is read as it is, with no blending
// between neighbours and no wrap at the borders. It acts on whatever rectangle texture is bound to
// the active unit.
void RectangleParameters() {
  glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// Leaves the new texture bound on the given unit. Rectangle texture coordinates are in texels, not
// 0..1. Float rows always have a byte length that is a multiple of 4, so an unpack alignment of 4
// adds no padding. Null data only allocates storage.
GLuint CreateFloatTexture(GLenum unit, int width, int height, const float* data, GLint internal, GLenum format) {
  glActiveTexture(unit);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, tex);
  RectangleParameters();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, internal, width, height, 0, format, GL_FLOAT, data);
  return tex;
}

void Vertex(PlanePoint p) { glVertex3f(p.x, p.y, 0.0f); }

}  // namespace

// Texture coordinates run in texels, 0..width and 0..height, because rectangle textures are not
// normalised. The vertices span the plane from -160..160 by -120..120 whatever the texture size.
void DrawScreenQuad(GLenum unit, int width, int height) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  glFrontFace(GL_CW);
  glBegin(GL_QUADS);
  glNormal3f(0, 0, 1);
  glMultiTexCoord2f(unit, 0, 0);
  glVertex3f(-160, -120, 0);
  glMultiTexCoord2f(unit, w, 0);
  glVertex3f(160, -120, 0);
  glMultiTexCoord2f(unit, w, h);
  glVertex3f(160, 120, 0);
  glMultiTexCoord2f(unit, 0, h);
  glVertex3f(-160, 120, 0);
  glEnd();
}

// Same quad form for a region that may be rotated, with its corners in plane coordinates from
// RegionQuadCorners. No texture coordinates are set, so it suits only untextured programs such as
// the white one.
void DrawRegionQuad(const TRectangularRegion& region, int frameWidth, int frameHeight) {
  PlanePoint c[4];
  RegionQuadCorners(region, frameWidth, frameHeight, c);
  glFrontFace(GL_CW);
  glBegin(GL_QUADS);
  glNormal3f(0, 0, 1);
  for (const PlanePoint& p : c) Vertex(p);
  glEnd();
}

// Undoes the state left by the stencil and framebuffer passes. It unbinds the program, reopens the
// stencil write mask that EndMarking sets to 0, turns the stencil test off and draws to the
// window's back buffer again.
void EndRender() {
  glUseProgram(0);
  glStencilMask(~0u);
  glDisable(GL_STENCIL_TEST);
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glDrawBuffer(GL_BACK);
}

void DisableStencilTest() { glDisable(GL_STENCIL_TEST); }

// Points colour attachment 0 of whatever framebuffer is currently bound at the texture. Unlike
// BindFramebufferTexture, it does not bind the toolkit's framebuffer first.
void AttachColorTarget(GLuint texture) {
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB, texture, 0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
  glDisable(GL_BLEND);
}

// Names are reset to 0 and locations to -1, so a second call deletes nothing twice. The GL context
// must still be current for the deletes.
void CGLToolkit::Release() {
  repack_.reset();
  repackWidth_ = repackHeight_ = 0;
  for (GLuint* p : {&whiteProgram, &copyProgram, &colorProgram}) {
    if (*p) glDeleteProgram(*p);
    *p = 0;
  }
  if (renderbuffer) glDeleteRenderbuffersEXT(1, &renderbuffer);
  if (framebuffer) glDeleteFramebuffersEXT(1, &framebuffer);
  renderbuffer = framebuffer = 0;
  texChan0Location = colorLocation = -1;
}

// On failure the shared message is copied into errBuf, bounded by errLen through CopyError.
bool CGLToolkit::BuildWhiteProgram(int errLen, char16_t* errBuf) {
  if (BuildProgram(kPassthroughVertexShader, kWhiteFragmentShader, &whiteProgram)) return true;
  CopyError(kShaderBuildError, errLen, errBuf);
  return false;
}

// The sampler uniform is looked up only after a successful link but never assigned here. An unset
// sampler reads unit 0, which is the unit whose rectangle texturing is enabled below.
bool CGLToolkit::BuildCopyProgram(int errLen, char16_t* errBuf) {
  if (!BuildProgram(kPassthroughVertexShader, kCopyFragmentShader, &copyProgram)) {
    CopyError(kShaderBuildError, errLen, errBuf);
    return false;
  }
  texChan0Location = glGetUniformLocation(copyProgram, "TexChan0");
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_RECTANGLE_ARB);
  return true;
}

// Deletes any earlier renderbuffer and framebuffer first, so it can be called again when the size
// changes. One depth-stencil renderbuffer serves both attachments, and the colour attachment stays
// empty until BindFramebufferTexture. Both bindings are reset to 0 at the end.
void CGLToolkit::CreateRenderTarget(int width, int height) {
  if (renderbuffer) glDeleteRenderbuffersEXT(1, &renderbuffer);
  glGenRenderbuffersEXT(1, &renderbuffer);
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderbuffer);
  glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_STENCIL_EXT, width, height);
  if (framebuffer) glDeleteFramebuffersEXT(1, &framebuffer);
  glGenFramebuffersEXT(1, &framebuffer);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, renderbuffer);
  glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, renderbuffer);
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

// Makes the texture the render target for later draws. Under the framebuffer object extension, the
// texture should match the renderbuffer's size for the framebuffer to be complete.
void CGLToolkit::BindFramebufferTexture(GLuint texture) {
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB, texture, 0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
}

// Copies an 8-bit frame whose rows are padded to a multiple of 4 bytes into repack_ with no
// padding, so each row is exactly width bytes. For example, with width 10 the stride is 12, so row
// 2 is read from offset 24 and written at offset 20. The buffer is reallocated only when the size
// changes.
void CGLToolkit::TightRows(int width, int height, const uint8_t* pixels) {
  if (!repack_ || repackWidth_ != width || repackHeight_ != height) {
    repack_.reset(new uint8_t[static_cast<size_t>(width) * height]);
    repackWidth_ = width;
    repackHeight_ = height;
  }
  // Rounds width up to the next multiple of 4: 10 becomes 12, and 8 stays 8.
  const size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
  for (int r = 0; r < height; ++r) {
    std::memcpy(repack_.get() + static_cast<size_t>(r) * width, pixels + r * stride, static_cast<size_t>(width));
  }
}

// Uploads into the rectangle texture bound on the active unit. Both colour depths are stored as
// RGB, so a 32-bit frame's fourth byte is dropped. Any bpp other than 24 or 32 is uploaded as one
// luminance byte per pixel.
void CGLToolkit::UploadFrameImage(int width, int height, int bpp, const uint8_t* pixels) {
  if (bpp == 32) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGB, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    return;
  }
  if (bpp == 24) {
    // Rows padded to 4 bytes, as the frame stores them.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGB, width, height, 0, GL_BGR, GL_UNSIGNED_BYTE, pixels);
    return;
  }
  const uint8_t* rows = pixels;
  // Only 8-bit rows whose width is not a multiple of 4 carry padding that must go. Null pixels or
  // an empty size skip the repack and reach GL unchanged.
  if (bpp == 8 && width % 4 != 0 && pixels && width > 0 && height > 0) {
    TightRows(width, height, pixels);
    rows = repack_.get();
  }
  // Tight rows: any other alignment would shear them and read past the end.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_LUMINANCE, width, height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, rows);
}

// One float per texel in the source data.
GLuint CGLToolkit::CreateLuminanceFloatTexture(GLenum unit, int width, int height, const float* data) {
  return CreateFloatTexture(unit, width, height, data, GL_LUMINANCE32F_ARB, GL_RED);
}

// Four floats per texel in the source data.
GLuint CGLToolkit::CreateRgbaFloatTexture(GLenum unit, int width, int height, const float* data) {
  return CreateFloatTexture(unit, width, height, data, GL_RGBA32F_ARB, GL_RGBA);
}

// Same internal format as the RGBA texture; only the source layout differs, with three floats per
// texel.
GLuint CGLToolkit::CreateRgbFloatTexture(GLenum unit, int width, int height, const float* data) {
  return CreateFloatTexture(unit, width, height, data, GL_RGBA32F_ARB, GL_RGB);
}

// The image and the parameters both apply to the texture just bound, so uploading before setting
// parameters gives the same result. The texture is left bound on the given unit.
GLuint CGLToolkit::CreateFrameTexture(GLenum unit, int width, int height, int bpp, const uint8_t* pixels) {
  glActiveTexture(unit);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, tex);
  UploadFrameImage(width, height, bpp, pixels);
  RectangleParameters();
  return tex;
}

// Re-specifies the whole image, so width and height may change. The layout is always
// single-channel float, as in CreateLuminanceFloatTexture.
void CGLToolkit::UpdateFloatTexture(GLuint texture, GLenum unit, int width, int height, const float* data) {
  glActiveTexture(unit);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_LUMINANCE32F_ARB, width, height, 0, GL_RED, GL_FLOAT, data);
}

// Re-uploads through the same path as CreateFrameTexture, so row repacking and format choice are
// identical.
void CGLToolkit::UpdateFrameTexture(GLuint texture, GLenum unit, int width, int height, int bpp,
                                    const uint8_t* pixels) {
  glActiveTexture(unit);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
  UploadFrameImage(width, height, bpp, pixels);
}

// Returns true when repack_ now holds tight rows. It returns false when the width is already a
// multiple of 4 and the pixels can be used as they are; the buffer is left untouched then.
bool CGLToolkit::RepackRows(int width, int height, const uint8_t* pixels) {
  if (width % 4 == 0) return false;
  TightRows(width, height, pixels);
  return true;
}

// Sends each covered grid point straight to glVertex as a pixel centre in plane coordinates, so it
// must be called between glBegin and glEnd.
void CGLToolkit::EmitRegionGrid(const TRectangularRegion* region, int stepX, int stepY, int frameWidth,
                                int frameHeight) {
  gpu::EmitRegionGrid(region, stepX, stepY, frameWidth, frameHeight,
                      [&](int c, int r) { Vertex(PixelCentre(c, r, frameWidth, frameHeight)); });
}

namespace {

// Steps shared by both markings: the stencil is cleared and every drawn
// fragment writes 1 into it, without touching the colours.
void BeginMarking() {
  // The mask must be fully open before glClear, because clearing the stencil honours it and
  // EndMarking leaves it at 0.
  glStencilMask(~0u);
  glEnable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  glClearColor(0, 0, 0, 0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // With the depth test off, every fragment reaches the pass operation and writes its mark.
  glDisable(GL_DEPTH_TEST);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  // Every fragment passes the test, and the pass operation writes the reference value 1.
  glStencilFunc(GL_ALWAYS, 1, 1);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
}

// Later passes draw only where the stencil holds 1.
void EndMarking() {
  glUseProgram(0);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEnable(GL_STENCIL_TEST);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  // A mask of 0 stops later passes from changing the marks, whatever stencil operations they set.
  glStencilMask(0);
  glStencilFunc(GL_EQUAL, 1, 1);
}

}  // namespace

// Marks single pixels on the step grid rather than a filled area. A null region is replaced by one
// centred on the frame with the frame's size and no angle, so the grid covers the whole frame.
void CGLToolkit::StencilRegionGrid(const TRectangularRegion* region, int stepX, int stepY, int frameWidth,
                                   int frameHeight) {
  // An identity modelview means the plane coordinates from PixelCentre are used as they stand.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  BeginMarking();
  const TRectangularRegion whole{frameWidth / 2.0, frameHeight / 2.0, static_cast<double>(frameWidth),
                                 static_cast<double>(frameHeight), 0.0};
  glUseProgram(whiteProgram);
  // A point size of 1 makes each grid point mark exactly one pixel.
  glPointSize(1);
  glBegin(GL_POINTS);
  glNormal3f(0, 0, 1);
  EmitRegionGrid(region ? region : &whole, stepX, stepY, frameWidth, frameHeight);
  glEnd();
  EndMarking();
}

// A null region means the whole frame. The stencil test is then turned off instead of every pixel
// being marked, and the stencil contents are left as they were.
void CGLToolkit::StencilRegion(const TRectangularRegion* region, int frameWidth, int frameHeight) {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (!region) {
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    return;
  }
  BeginMarking();
  glUseProgram(whiteProgram);
  DrawRegionQuad(*region, frameWidth, frameHeight);
  EndMarking();
  glDisable(GL_BLEND);
}

namespace {

// The runs (in row order) as quads whose edges lie between pixels, so that
// no pixel centre lies on them. Runs of the same columns in consecutive rows
// (an upright region's sides) make one quad: each quad costs the rasteriser
// a set-up however few pixels it holds.
void DrawRuns(const std::vector<CGLToolkit::PixelRun>& runs, int frameWidth, int frameHeight) {
  // Plane units per pixel, so column c maps to c * sx - kPlaneWidth / 2, the pixel's left edge.
  const float sx = kPlaneWidth / static_cast<float>(frameWidth), sy = kPlaneHeight / static_cast<float>(frameHeight);
  const auto at = [&](int column, int row) {
    glVertex3f(static_cast<float>(column) * sx - kPlaneWidth / 2, static_cast<float>(row) * sy - kPlaneHeight / 2, 0);
  };
  // A rectangle of whole pixels, covering columns first..last and rows bottom..top, both
  // inclusive.
  struct Block {
    int first, last, bottom, top;
  };
  // The +1 puts the far edges after the last column and the top row, so the quad covers whole
  // pixels.
  const auto draw = [&](const Block& b) {
    at(b.first, b.bottom);
    at(b.last + 1, b.bottom);
    at(b.last + 1, b.top + 1);
    at(b.first, b.top + 1);
  };
  std::vector<Block> open;
  glFrontFace(GL_CW);
  glBegin(GL_QUADS);
  glNormal3f(0, 0, 1);
  for (const CGLToolkit::PixelRun& r : runs) {
    // Blocks that did not reach the row before are done.
    for (auto b = open.begin(); b != open.end();) {
      // Runs come in row order, so a block whose top is more than one row behind can never grow
      // again.
      if (b->top < r.row - 1) {
        draw(*b);
        b = open.erase(b);
      } else {
        ++b;
      }
    }
    // Only an exact column match extends a block. A run over columns 2..5 in row 7 grows a block
    // of 2..5 topped at row 6, while a run over 2..6 starts a new block.
    const auto same = std::find_if(open.begin(), open.end(), [&](const Block& b) {
      return b.first == r.first && b.last == r.last && b.top == r.row - 1;
    });
    if (same != open.end())
      same->top = r.row;
    else
      open.push_back({r.first, r.last, r.row, r.row});
  }
  // Blocks still open when the runs end are drawn here.
  for (const Block& b : open) draw(b);
  glEnd();
}

}  // namespace

// A null region falls back to StencilRegion, which turns the stencil test off rather than marking.
void CGLToolkit::StencilRegionPixels(const TRectangularRegion* region, int frameWidth, int frameHeight) {
  if (!region) return StencilRegion(nullptr, frameWidth, frameHeight);
  // The inside as one quad, shrunk by a pixel and moved half a pixel up and
  // right so that the rasteriser's centres fall where the host counts its
  // pixels; then the pixels along the edges, row by row. Thin quads are dear
  // in the rasteriser: a run a row over a large region costs as much again
  // as the pass it restricts.
  constexpr double kInset = 1;
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  BeginMarking();
  glUseProgram(whiteProgram);
  // A region no wider or taller than two pixels gets no inner quad, so only the edge runs mark it.
  if (region->width > 2 * kInset && region->height > 2 * kInset) {
    // For example, a 10 by 6 region centred at (50, 30) gives an inner quad of 8 by 4 centred at
    // (50.5, 30.5), with the same angle.
    const TRectangularRegion inner{region->cx + 0.5, region->cy + 0.5, region->width - 2 * kInset,
                                   region->height - 2 * kInset, region->angle};
    DrawRegionQuad(inner, frameWidth, frameHeight);
  }
  // The runs are computed with the same inset as the inner quad.
  DrawRuns(RegionEdgeRuns(*region, kInset, frameWidth, frameHeight), frameWidth, frameHeight);
  EndMarking();
  glDisable(GL_BLEND);
}

}  // namespace gpu
