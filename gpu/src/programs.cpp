/*
 * Holds the GLSL sources for the toolkit's small programs, compiles and links vertex and fragment
 * pairs, and loads pairs from files in a directory. Plain text files come from a path set through
 * SetShaderModule, while encoded files lie beside the loaded module and are decoded in place
 * before compiling. The module handle and plain path are shared globals behind one mutex, so
 * SetShaderModule should run before any file build that relies on them. It also checks through
 * GLEW that the required GL version and extensions are present, reporting the first missing one as
 * UTF-16 text.
 */
#include "gpu/programs.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "gpu/bracket.h"
#include "gpu/debug_output.h"
#include "kavrin.h"

namespace gpu {

// Passes unit 0's texture coordinates through and uses the fixed-function transform, so the
// matrices set with the GL matrix calls still apply.
const char* const kPassthroughVertexShader =
    "void main()\n"
    "{\n"
    "  gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "  gl_Position = ftransform();\n"
    "}\n";

// Writes opaque white; with colour writes masked, it serves only to mark the stencil.
const char* const kWhiteFragmentShader =
    "void main()\n"
    "{\n"
    "  gl_FragColor = vec4(1.0, 1.0, 1.0, 1.0);\n"
    "}\n";

// Fills with the vec3 uniform Color at full alpha.
const char* const kColorFragmentShader =
    "uniform vec3 Color;\n"
    "void main()\n"
    "{\n"
    "  gl_FragColor = vec4(Color.r, Color.g, Color.b, 1.0);\n"
    "}\n";

// Samples the rectangle texture behind TexChan0 at the interpolated texel coordinates.
const char* const kCopyFragmentShader =
    "#extension GL_ARB_texture_rectangle : enable\n"
    "uniform sampler2DRect TexChan0;\n"
    "void main()\n"
    "{\n"
    "  gl_FragColor = texture2DRect(TexChan0, gl_TexCoord[0].st);\n"
    "}\n";

// Passed to the decoder for encoded shader files.
const char kShaderKey[9] = VISION_SHADER_KEY;

namespace {

// Stored plain paths are cut to this many characters.
constexpr size_t kPathChars = 260;

// Guards g_module and g_plainPath, which SetShaderModule writes and the builders read from any
// thread.
std::mutex g_mu;
void* g_module = nullptr;
std::string g_plainPath;

// The info log is printed only when compiling fails.
bool Compile(GLuint shader, const char* source) {
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) PrintShaderInfoLog(shader);
  return ok == GL_TRUE;
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The whole file and one zero byte behind it.
bool ReadAll(FILE* f, std::vector<uint8_t>* out) {
  // The size comes from seeking to the end; a failing seek or tell counts as a read failure.
  if (std::fseek(f, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(f);
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) return false;
  // The extra zero byte ends the text, so the buffer can be handed to GL as a C string.
  out->assign(static_cast<size_t>(size) + 1, 0);
  return std::fread(out->data(), 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
}

}  // namespace

void SetShaderModule(void* moduleHandle, const char* plainShaderPath) {
  std::lock_guard lock(g_mu);
  g_module = moduleHandle;
  // A null path is stored as an empty one, so file names then resolve against the current
  // directory.
  g_plainPath = plainShaderPath ? std::string(plainShaderPath).substr(0, kPathChars) : std::string();
}

// Asks the dynamic linker which file the handle was loaded from. An empty name there, as for the
// main program, falls back to the running executable through /proc/self/exe. The lock is held only
// while reading the handle, and the result is empty when no module is set or the lookup fails.
std::string ShaderModuleDirectory() {
  void* handle = nullptr;
  {
    std::lock_guard lock(g_mu);
    handle = g_module;
  }
  if (!handle) return {};
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return {};
  std::filesystem::path file = map->l_name && *map->l_name ? std::filesystem::path(map->l_name)
                                                           : std::filesystem::read_symlink("/proc/self/exe");
  return file.parent_path().string();
}

// Both shaders must compile before any existing program is touched, so on a compile failure
// *program keeps its old value. Shaders are deleted once attached, so GL frees them with the
// program. A failed link still leaves the new program name in *program.
bool BuildProgram(const char* vertexSource, const char* fragmentSource, GLuint* program) {
  GLuint vs = glCreateShader(GL_VERTEX_SHADER);
  GLuint fs = glCreateShader(GL_FRAGMENT_SHADER);
  if (!Compile(vs, vertexSource) || !Compile(fs, fragmentSource)) {
    glDeleteShader(vs);
    glDeleteShader(fs);
    return false;
  }
  if (*program && glIsProgram(*program)) glDeleteProgram(*program);
  *program = glCreateProgram();
  glAttachShader(*program, vs);
  glAttachShader(*program, fs);
  glDeleteShader(vs);
  glDeleteShader(fs);
  glLinkProgram(*program);
  GLint linked = GL_FALSE;
  glGetProgramiv(*program, GL_LINK_STATUS, &linked);
  return linked == GL_TRUE;
}

// Encoded files are looked up beside the module, and plain ones under the stored plain path.
bool BuildProgramFromFiles(const char* vertexName, const char* fragmentName, GLuint* program, bool encoded) {
  std::string dir;
  if (encoded) {
    dir = ShaderModuleDirectory();
  } else {
    std::lock_guard lock(g_mu);
    dir = g_plainPath;
  }
  return BuildProgramFromDirectory(dir, vertexName, fragmentName, program, encoded);
}

// Null names become empty strings. For example, directory a with vertex name v and encoded set
// gives a/v.vsh_bin. Each missing or unreadable file is reported to debug output by name, and both
// files close on every return.
bool BuildProgramFromDirectory(const std::string& directory, const char* vertexName, const char* fragmentName,
                               GLuint* program, bool encoded) {
  const std::filesystem::path dir(directory);
  const std::string vName(vertexName ? vertexName : ""), fName(fragmentName ? fragmentName : "");
  const std::filesystem::path vPath = dir / (vName + (encoded ? ".vsh_bin" : ".vsh"));
  const std::filesystem::path fPath = dir / (fName + (encoded ? ".fsh_bin" : ".fsh"));
  File vf(std::fopen(vPath.c_str(), "rb"));
  if (!vf) {
    DebugOutput("Vertex shader file not found : " + vName + "\n");
    return false;
  }
  File ff(std::fopen(fPath.c_str(), "rb"));
  if (!ff) {
    DebugOutput("Fragment shader file not found : " + fName + "\n");
    return false;
  }
  std::vector<uint8_t> vText, fText;
  if (!ReadAll(vf.get(), &vText)) {
    DebugOutput("Cannot read shader file : " + vName + "\n");
    return false;
  }
  if (!ReadAll(ff.get(), &fText)) {
    DebugOutput("Cannot read shader file : " + fName + "\n");
    return false;
  }
  if (encoded) {
    for (std::vector<uint8_t>* text : {&vText, &fText}) {
      // The length passed to the decoder excludes the zero byte that ReadAll appends.
      const uint32_t n = static_cast<uint32_t>(text->size() - 1);
      if (kavrin::DecodeShader(14, text->data(), n, 8, kShaderKey, 0, 0) != 0) return false;
    }
  }
  return BuildProgram(reinterpret_cast<const char*>(vText.data()), reinterpret_cast<const char*>(fText.data()),
                      program);
}

void PrintShaderInfoLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // A length of 1 holds only the terminator, so nothing is logged.
  if (length <= 1) return;
  std::unique_ptr<char[]> log(new (std::nothrow) char[static_cast<size_t>(length)]);
  if (!log) {
    DebugOutput("Could not allocate buffer for shader compiler information log\n");
    return;
  }
  GLsizei written = 0;
  glGetShaderInfoLog(shader, length, &written, log.get());
  DebugOutput(std::string(log.get(), static_cast<size_t>(std::max(written, 0))) + "\n");
}

GpuCapabilities QueryGpuCapabilities() {
  GpuCapabilities c;
  // glewInit needs a current context before the extension flags below mean anything.
  c.glewResult = glewInit();
  c.version21 = GLEW_VERSION_2_1;
  c.textureRectangle = GLEW_ARB_texture_rectangle;
  c.fragmentProgram = GLEW_ARB_fragment_program;
  c.textureFloat = GLEW_ARB_texture_float;
  c.framebufferObject = GLEW_EXT_framebuffer_object;
  return c;
}

bool CheckGpuCapabilities(const GpuCapabilities& caps, int errLen, char16_t* errBuf) {
  // A missing GLX display is not treated as a failure. Any other GLEW error is copied as text,
  // widened byte by byte and cut at 256 characters.
  if (caps.glewResult != GLEW_OK && caps.glewResult != GLEW_ERROR_NO_GLX_DISPLAY) {
    const char* text = reinterpret_cast<const char*>(glewGetErrorString(caps.glewResult));
    std::u16string wide;
    for (size_t i = 0; text && text[i] && i < 256; ++i) wide.push_back(static_cast<unsigned char>(text[i]));
    CopyError(wide, errLen, errBuf);
    return false;
  }
  const struct {
    bool present;
    const char16_t* text;
  } checks[] = {
      {caps.version21, u"OpenGL version 2.1 is not supported"},
      {caps.textureRectangle, u"Rectangular textures are not supported ARB_texture_rectangle"},
      {caps.fragmentProgram, u"Fragment programs are not supported ARB_fragment_program"},
      {caps.textureFloat, u"Floating point textures are not supported ARB_texture_float"},
      {caps.framebufferObject, u"Framebuffer objects are not supported EXT_framebuffer_object"},
  };
  // The checks run in table order, and only the first missing feature is reported.
  for (const auto& c : checks) {
    if (!c.present) {
      CopyError(c.text, errLen, errBuf);
      return false;
    }
  }
  return true;
}

// Queries and checks in one call, so GLEW is initialised here each time.
bool CheckGpuCapabilities(int errLen, char16_t* errBuf) {
  return CheckGpuCapabilities(QueryGpuCapabilities(), errLen, errBuf);
}

}  // namespace gpu
