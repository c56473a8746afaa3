// Loading a frame that is not N x N: a band-limited resampling to N x N (a
// Kaiser-windowed sinc, wrapping at the frame's edges as the transform does),
// so the stretch adds no copies of a frequency to the spectrum.
#pragma once

#include <GL/glew.h>

#include <vector>

namespace yorvin {

// The kernel from `from` samples to `to`: for each target position t, its
// first source sample (unwrapped), a spare float, and `taps` (even)
// normalised weights, laid out as two-channel texels.
struct ResampleTable {
  int taps = 0;
  std::vector<float> rows;  // to x (2 + taps)
};
ResampleTable MakeResampleTable(int from, int to);

class CResampler {
 public:
  CResampler() = default;
  CResampler(const CResampler&) = delete;
  CResampler& operator=(const CResampler&) = delete;

  bool Build();
  void Release();

  // With the engine's FBO bound: the source list's texture (width x depth,
  // read at its texel centres, so unfiltered),
  // by the input mode (0: red, blue and alpha; 1: green into red), resampled
  // into target `into` (N x N), using `spare` for the intermediate columns.
  void Draw(GLuint sourceList, GLuint sourceTexture, int width, int depth, int n, int mode, int into, int spare,
            const GLuint* targets);

 private:
  // Weight textures for the current sizes, remade when a frame's size changes.
  void Prepare(int width, int depth, int n);

  GLuint columns_ = 0, rows_ = 0;
  GLint columnsFrom_ = -1, columnsTaps_ = -1, columnsMode_ = -1;
  GLint rowsFrom_ = -1, rowsTaps_ = -1;
  GLuint tables_[2] = {0, 0};  // along the depth, along the width
  int taps_[2] = {0, 0};
  int width_ = 0, depth_ = 0, n_ = 0;
};

}  // namespace yorvin
