// Loading a frame that is not N x N: a band-limited resampling to N x N
// (a Blackman-windowed sinc, wrapping at the frame's edges as the transform
// does), so the stretch adds no copies of a frequency to the spectrum.
#pragma once

#include <GL/glew.h>

namespace yorvin {

class CResampler {
 public:
  CResampler() = default;
  CResampler(const CResampler&) = delete;
  CResampler& operator=(const CResampler&) = delete;

  bool Build();
  void Release();

  // With the engine's FBO bound: the source list's texture (width x depth),
  // by the input mode (0: red, blue and alpha; 1: green into red), resampled
  // into target `into` (N x N), using `spare` for the intermediate columns.
  void Draw(GLuint sourceList, int width, int depth, int n, int mode, int into, int spare, const GLuint* targets) const;

 private:
  GLuint columns_ = 0, rows_ = 0;
  GLint columnsFrom_ = -1, columnsTo_ = -1, columnsMode_ = -1;
  GLint rowsFrom_ = -1, rowsTo_ = -1;
};

}  // namespace yorvin
