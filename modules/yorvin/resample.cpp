#include "resample.h"

#include <algorithm>
#include <cmath>

#include "gpu/programs.h"

namespace yorvin {
namespace {

// Source samples each side of a target position when stretching; a shrink
// widens the kernel by the ratio (its cutoff follows the target's rate), up
// to kMaxReach.
constexpr int kReach = 10;
constexpr int kMaxReach = 256;
constexpr double kKaiserBeta = 8.0;

// Along the depth, from the host's texture: `from` the frame's width and
// depth; output column x is the frame's column x. The weight table holds
// per target row the first source row, then the weights two to a texel.
// Source rows wrap by a division taken half a row inside, so that a quotient
// rounded a hair below a whole number cannot wrap row m to m itself (past
// the frame, a row of another's data).
constexpr const char* kAlongDepth =
    "#extension GL_ARB_texture_rectangle : enable\n"
    "uniform sampler2D source;\n"
    "uniform sampler2DRect weights;\n"
    "uniform vec2 from;\n"
    "uniform float taps;\n"
    "uniform int mode;\n"
    "void main()\n"
    "{\n"
    "  vec2 p = floor(gl_FragCoord.xy);\n"
    "  float m = from.y;\n"
    "  float first = texture2DRect(weights, vec2(0.5, p.y + 0.5)).r;\n"
    "  float u = (p.x + 0.5) / from.x;\n"
    "  vec4 sum = vec4(0.0);\n"
    "  for (int k = 0; k < 256; ++k) {\n"
    "    if (float(2 * k) >= taps) break;\n"
    "    vec2 w = texture2DRect(weights, vec2(float(k) + 1.5, p.y + 0.5)).ra;\n"
    "    float i = first + float(2 * k);\n"
    "    float r = i - m * floor((i + 0.5) / m);\n"
    "    float q = r + 1.0 < m ? r + 1.0 : 0.0;\n"
    "    sum += w.x * texture2D(source, vec2(u, (r + 0.5) / m));\n"
    "    sum += w.y * texture2D(source, vec2(u, (q + 0.5) / m));\n"
    "  }\n"
    "  gl_FragColor = mode == 0 ? vec4(sum.r, 0.0, sum.b, sum.a) : vec4(sum.g, 0.0, 0.0, 0.0);\n"
    "}\n";

// Along the width, from the intermediate columns.
constexpr const char* kAlongWidth =
    "#extension GL_ARB_texture_rectangle : enable\n"
    "uniform sampler2DRect data;\n"
    "uniform sampler2DRect weights;\n"
    "uniform float from;\n"
    "uniform float taps;\n"
    "void main()\n"
    "{\n"
    "  vec2 p = floor(gl_FragCoord.xy);\n"
    "  float m = from;\n"
    "  float first = texture2DRect(weights, vec2(0.5, p.x + 0.5)).r;\n"
    "  vec4 sum = vec4(0.0);\n"
    "  for (int k = 0; k < 256; ++k) {\n"
    "    if (float(2 * k) >= taps) break;\n"
    "    vec2 w = texture2DRect(weights, vec2(float(k) + 1.5, p.x + 0.5)).ra;\n"
    "    float i = first + float(2 * k);\n"
    "    float r = i - m * floor((i + 0.5) / m);\n"
    "    float q = r + 1.0 < m ? r + 1.0 : 0.0;\n"
    "    sum += w.x * texture2DRect(data, vec2(r + 0.5, p.y + 0.5));\n"
    "    sum += w.y * texture2DRect(data, vec2(q + 0.5, p.y + 0.5));\n"
    "  }\n"
    "  gl_FragColor = sum;\n"
    "}\n";

double Kaiser(double x) {
  const double t = 1.0 - x * x;
  return t <= 0 ? 0.0 : std::cyl_bessel_i(0.0, kKaiserBeta * std::sqrt(t)) / std::cyl_bessel_i(0.0, kKaiserBeta);
}

void Viewport(int width, int depth) {
  glViewport(0, 0, width, depth);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

GLuint TableTexture(const ResampleTable& t, int to) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, name);
  glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_LUMINANCE_ALPHA32F_ARB, 1 + t.taps / 2, to, 0, GL_LUMINANCE_ALPHA,
               GL_FLOAT, t.rows.data());
  return name;
}

}  // namespace

ResampleTable MakeResampleTable(int from, int to) {
  const double ratio = static_cast<double>(from) / to;
  const double scale = std::min(1.0, 1.0 / ratio);
  const int reach = std::min(kMaxReach, static_cast<int>(std::ceil(kReach / scale)));
  ResampleTable table;
  table.taps = 2 * reach;
  table.rows.resize(static_cast<size_t>(to) * (2 + table.taps));
  std::vector<double> w(table.taps);
  for (int t = 0; t < to; ++t) {
    const double s = (t + 0.5) * ratio - 0.5;
    const int first = static_cast<int>(std::floor(s)) - reach + 1;
    double total = 0;
    for (int k = 0; k < table.taps; ++k) {
      const double x = s - (first + k);
      const double a = M_PI * scale * x;
      w[k] = (std::abs(a) < 1e-12 ? 1.0 : std::sin(a) / a) * Kaiser(x / reach);
      total += w[k];
    }
    float* row = &table.rows[static_cast<size_t>(t) * (2 + table.taps)];
    row[0] = static_cast<float>(first);
    for (int k = 0; k < table.taps; ++k) row[2 + k] = static_cast<float>(w[k] / total);
  }
  return table;
}

bool CResampler::Build() {
  if (!gpu::BuildProgram(gpu::kPassthroughVertexShader, kAlongDepth, &columns_) ||
      !gpu::BuildProgram(gpu::kPassthroughVertexShader, kAlongWidth, &rows_))
    return false;
  glUseProgram(columns_);
  glUniform1i(glGetUniformLocation(columns_, "source"), 0);
  glUniform1i(glGetUniformLocation(columns_, "weights"), 1);
  columnsFrom_ = glGetUniformLocation(columns_, "from");
  columnsTaps_ = glGetUniformLocation(columns_, "taps");
  columnsMode_ = glGetUniformLocation(columns_, "mode");
  glUseProgram(rows_);
  glUniform1i(glGetUniformLocation(rows_, "data"), 0);
  glUniform1i(glGetUniformLocation(rows_, "weights"), 1);
  rowsFrom_ = glGetUniformLocation(rows_, "from");
  rowsTaps_ = glGetUniformLocation(rows_, "taps");
  glUseProgram(0);
  return true;
}

void CResampler::Release() {
  for (GLuint* p : {&columns_, &rows_}) {
    if (*p) glDeleteProgram(*p);
    *p = 0;
  }
  glDeleteTextures(2, tables_);
  tables_[0] = tables_[1] = 0;
  width_ = depth_ = n_ = 0;
}

void CResampler::Prepare(int width, int depth, int n) {
  if (width == width_ && depth == depth_ && n == n_) return;
  glDeleteTextures(2, tables_);
  const ResampleTable down = MakeResampleTable(depth, n), across = MakeResampleTable(width, n);
  tables_[0] = TableTexture(down, n);
  tables_[1] = TableTexture(across, n);
  taps_[0] = down.taps;
  taps_[1] = across.taps;
  width_ = width;
  depth_ = depth;
  n_ = n;
}

void CResampler::Draw(GLuint sourceList, GLuint sourceTexture, int width, int depth, int n, int mode, int into,
                      int spare, const GLuint* targets) {
  Prepare(width, depth, n);
  // A frame as wide as N needs no pass across: its columns go straight in.
  const bool across = width != n;
  glActiveTexture(GL_TEXTURE1);
  glEnable(GL_TEXTURE_RECTANGLE_ARB);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, tables_[0]);
  glActiveTexture(GL_TEXTURE0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT + (across ? spare : into));
  Viewport(across ? width : n, n);
  glUseProgram(columns_);
  glUniform2f(columnsFrom_, static_cast<float>(width), static_cast<float>(depth));
  glUniform1f(columnsTaps_, static_cast<float>(taps_[0]));
  glUniform1i(columnsMode_, mode);
  // Every read is at a texel's centre: nearest gives the same values for less
  // work than the host's linear filter, which is put back after.
  GLint minFilter = GL_LINEAR, magFilter = GL_LINEAR;
  glBindTexture(GL_TEXTURE_2D, sourceTexture);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glCallList(sourceList);
  glBindTexture(GL_TEXTURE_2D, sourceTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
  if (across) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, tables_[1]);
    glActiveTexture(GL_TEXTURE0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT + into);
    Viewport(n, n);
    glUseProgram(rows_);
    glUniform1f(rowsFrom_, static_cast<float>(width));
    glUniform1f(rowsTaps_, static_cast<float>(taps_[1]));
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, targets[spare]);
    glCallList(sourceList);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
  }
  glActiveTexture(GL_TEXTURE1);
  glDisable(GL_TEXTURE_RECTANGLE_ARB);
  glActiveTexture(GL_TEXTURE0);
  glUseProgram(0);
  glViewport(0, 0, n, n);
}

}  // namespace yorvin
