#include "resample.h"

#include <string>

#include "gpu/programs.h"

namespace yorvin {
namespace {

// The kernel: at most 8 source samples each side when stretching; a
// shrink widens it by the ratio (the cutoff follows the target's rate).
// Weights are normalised, so a flat frame stays flat.
constexpr const char* kKernel =
    "float Weight(float x, float scale, float reach)\n"
    "{\n"
    "  if (abs(x) >= reach) return 0.0;\n"
    "  float a = 3.14159265 * scale * x;\n"
    "  float s = abs(a) < 1e-4 ? 1.0 : sin(a) / a;\n"
    "  float t = 3.14159265 * x / reach;\n"
    "  return s * (0.42 + 0.5 * cos(t) + 0.08 * cos(2.0 * t));\n"
    "}\n"
    "float Reach(float scale)\n"
    "{\n"
    "  return min(ceil(8.0 / scale), 256.0);\n"
    "}\n";

// Along the depth, from the host's texture: `from` the frame's width and
// depth, `to` N; output column x is the frame's column x.
constexpr const char* kAlongDepth =
    "uniform sampler2D source;\n"
    "uniform vec2 from;\n"
    "uniform float to;\n"
    "uniform int mode;\n"
    "void main()\n"
    "{\n"
    "  vec2 p = floor(gl_FragCoord.xy);\n"
    "  float m = from.y;\n"
    "  float scale = min(1.0, to / m);\n"
    "  float reach = Reach(scale);\n"
    "  float s = (p.y + 0.5) * m / to - 0.5;\n"
    "  float i0 = floor(s);\n"
    "  float u = (p.x + 0.5) / from.x;\n"
    "  vec4 sum = vec4(0.0);\n"
    "  float total = 0.0;\n"
    "  for (int k = 0; k < 512; ++k) {\n"
    "    float i = i0 - reach + 1.0 + float(k);\n"
    "    if (i > i0 + reach) break;\n"
    "    float w = Weight(s - i, scale, reach);\n"
    "    float r = i - m * floor(i / m);\n"
    "    sum += w * texture2D(source, vec2(u, (r + 0.5) / m));\n"
    "    total += w;\n"
    "  }\n"
    "  vec4 c = sum / total;\n"
    "  gl_FragColor = mode == 0 ? vec4(c.r, 0.0, c.b, c.a) : vec4(c.g, 0.0, 0.0, 0.0);\n"
    "}\n";

// Along the width, from the intermediate: `from` the frame's width, `to` N.
constexpr const char* kAlongWidth =
    "#extension GL_ARB_texture_rectangle : enable\n"
    "uniform sampler2DRect data;\n"
    "uniform float from;\n"
    "uniform float to;\n"
    "void main()\n"
    "{\n"
    "  vec2 p = floor(gl_FragCoord.xy);\n"
    "  float m = from;\n"
    "  float scale = min(1.0, to / m);\n"
    "  float reach = Reach(scale);\n"
    "  float s = (p.x + 0.5) * m / to - 0.5;\n"
    "  float i0 = floor(s);\n"
    "  vec4 sum = vec4(0.0);\n"
    "  float total = 0.0;\n"
    "  for (int k = 0; k < 512; ++k) {\n"
    "    float i = i0 - reach + 1.0 + float(k);\n"
    "    if (i > i0 + reach) break;\n"
    "    float w = Weight(s - i, scale, reach);\n"
    "    float r = i - m * floor(i / m);\n"
    "    sum += w * texture2DRect(data, vec2(r + 0.5, p.y + 0.5));\n"
    "    total += w;\n"
    "  }\n"
    "  gl_FragColor = sum / total;\n"
    "}\n";

std::string WithKernel(const char* body) {
  std::string text(body);
  // After the extension line, if any: GLSL wants it before other text.
  const size_t at = text.rfind("enable\n");
  const size_t pos = at == std::string::npos ? 0 : at + 7;
  text.insert(pos, kKernel);
  return text;
}

void Viewport(int width, int depth) {
  glViewport(0, 0, width, depth);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

}  // namespace

bool CResampler::Build() {
  if (!gpu::BuildProgram(gpu::kPassthroughVertexShader, WithKernel(kAlongDepth).c_str(), &columns_) ||
      !gpu::BuildProgram(gpu::kPassthroughVertexShader, WithKernel(kAlongWidth).c_str(), &rows_))
    return false;
  glUseProgram(columns_);
  glUniform1i(glGetUniformLocation(columns_, "source"), 0);
  columnsFrom_ = glGetUniformLocation(columns_, "from");
  columnsTo_ = glGetUniformLocation(columns_, "to");
  columnsMode_ = glGetUniformLocation(columns_, "mode");
  glUseProgram(rows_);
  glUniform1i(glGetUniformLocation(rows_, "data"), 0);
  rowsFrom_ = glGetUniformLocation(rows_, "from");
  rowsTo_ = glGetUniformLocation(rows_, "to");
  glUseProgram(0);
  return true;
}

void CResampler::Release() {
  for (GLuint* p : {&columns_, &rows_}) {
    if (*p) glDeleteProgram(*p);
    *p = 0;
  }
}

void CResampler::Draw(GLuint sourceList, int width, int depth, int n, int mode, int into, int spare,
                      const GLuint* targets) const {
  // A frame as wide as N needs no pass across: its columns go straight in.
  const bool across = width != n;
  glActiveTexture(GL_TEXTURE0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT + (across ? spare : into));
  Viewport(across ? width : n, n);
  glUseProgram(columns_);
  glUniform2f(columnsFrom_, static_cast<float>(width), static_cast<float>(depth));
  glUniform1f(columnsTo_, static_cast<float>(n));
  glUniform1i(columnsMode_, mode);
  glCallList(sourceList);
  if (across) {
    glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT + into);
    Viewport(n, n);
    glUseProgram(rows_);
    glUniform1f(rowsFrom_, static_cast<float>(width));
    glUniform1f(rowsTo_, static_cast<float>(n));
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, targets[spare]);
    glCallList(sourceList);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
  }
  glUseProgram(0);
  glViewport(0, 0, n, n);
}

}  // namespace yorvin
