// The OpenGL layer on the host's context: capability texts, program
// building and its diagnostics, frame uploads through the copy program, and
// stencil marking.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "gl_test_util.h"
#include "gpu/bracket.h"
#include "gpu/debug_output.h"
#include "gpu/gl_toolkit.h"
#include "gpu/grid.h"
#include "gpu/programs.h"
#include "kavrin.h"
#include "talvix.h"

namespace {

using talvix::FrameBuffer;

// Collects the layer's debug output for the life of the object.
struct DebugLog {
  // The sink captures this, so the destructor clears it before text goes away.
  DebugLog() {
    gpu::SetDebugSink([this](std::string_view t) { text += t; });
  }
  ~DebugLog() { gpu::SetDebugSink({}); }
  std::string text;
};

TEST(Capabilities, FirstMissingOneReported) {
  gpu::GpuCapabilities all;
  all.version21 = all.textureRectangle = all.fragmentProgram = all.textureFloat = all.framebufferObject = true;
  struct Case {
    std::function<void(gpu::GpuCapabilities&)> change;
    int errLen;
    std::u16string text;  // "" when the check passes
  };
  // The first failure in check order is reported alone: version before textureFloat, textureFloat
  // before the framebuffer object. A missing display still passes, a missing GL version fails, and
  // errLen 6 cuts the text to its first six characters.
  const Case cases[] = {
      {[](auto&) {}, 255, u""},
      {[](auto& c) { c.glewResult = GLEW_ERROR_NO_GLX_DISPLAY; }, 255, u""},
      {[](auto& c) { c.glewResult = GLEW_ERROR_NO_GL_VERSION; }, 255, u"Missing GL version"},
      {[](auto& c) { c.version21 = false, c.textureFloat = false; }, 255, u"OpenGL version 2.1 is not supported"},
      {[](auto& c) { c.textureRectangle = false; }, 255,
       u"Rectangular textures are not supported ARB_texture_rectangle"},
      {[](auto& c) { c.fragmentProgram = false; }, 255, u"Fragment programs are not supported ARB_fragment_program"},
      {[](auto& c) { c.textureFloat = false, c.framebufferObject = false; }, 255,
       u"Floating point textures are not supported ARB_texture_float"},
      {[](auto& c) { c.framebufferObject = false; }, 255,
       u"Framebuffer objects are not supported EXT_framebuffer_object"},
      {[](auto& c) { c.version21 = false; }, 6, u"OpenGL"},
  };
  for (const Case& c : cases) {
    gpu::GpuCapabilities caps = all;
    c.change(caps);
    // The buffer is errLen + 2 long and filled with '#'; for errLen 6 the terminator must land at
    // index 6, or a '#' would show in the compared string.
    std::vector<char16_t> err(static_cast<size_t>(c.errLen) + 2, u'#');
    err.back() = 0;
    const bool ok = gpu::CheckGpuCapabilities(caps, c.errLen, err.data());
    EXPECT_EQ(ok, c.text.empty()) << talvix::ToUtf8(c.text);
    if (!ok) {
      EXPECT_EQ(std::u16string(err.data()), c.text);
    }
  }
}

// The directory name carries the process id, so test processes running side by side never share
// files; it is removed after each test.
class OnContext : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_GL();
    dir = std::filesystem::temp_directory_path() / ("gpu_layer_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  // Writes the source encoded with the layer's shader key, as the encoded build reads it.
  void WriteEncoded(const std::string& name, const std::string& source) {
    Write(name, kavrin::EncodeShader(source, gpu::kShaderKey));
  }
  std::filesystem::path dir;
};

TEST_F(OnContext, CapabilitiesOfTheHostContext) {
  FrameBuffer f = FrameBuffer::make(8, 8, 8);
  gl_test::Lent lent(f.frame());
  ASSERT_TRUE(lent.ok());
  char16_t err[256] = {};
  EXPECT_TRUE(gpu::CheckGpuCapabilities(255, err)) << gl_test::Text(err);
}

TEST_F(OnContext, ProgramsAndTheirDiagnostics) {
  FrameBuffer f = FrameBuffer::make(8, 8, 8);
  gl_test::Lent lent(f.frame());
  ASSERT_TRUE(lent.ok());
  const std::string vs = gpu::kPassthroughVertexShader, white = gpu::kWhiteFragmentShader;
  const std::string broken = "void main() { gl_FragColor = undefinedThing; }\n";
  WriteEncoded("Pass.vsh_bin", vs);
  WriteEncoded("White.fsh_bin", white);
  WriteEncoded("Broken.fsh_bin", broken);
  // Unencoded text under an encoded file's name, for the failed-decode case.
  Write("Plain.fsh_bin", std::vector<uint8_t>(white.begin(), white.end()));
  // Plain sources for the build with encoded false.
  std::ofstream(dir / "Pass.vsh") << vs;
  std::ofstream(dir / "White.fsh") << white;
  struct Case {
    const char* what;
    const char *vertex, *fragment;
    bool encoded;
    bool ok;
    std::string log;  // exact, or "*" for any non-empty compiler log
  };
  // With both files missing only the vertex file is reported; a failed decode fails with an empty
  // log; a compile error leaves the compiler's log, ending in a newline.
  const Case cases[] = {
      {"encoded files", "Pass", "White", true, true, ""},
      {"plain files", "Pass", "White", false, true, ""},
      {"missing vertex file", "Nope", "Nope", true, false, "Vertex shader file not found : Nope\n"},
      {"missing fragment file", "Pass", "Gone", true, false, "Fragment shader file not found : Gone\n"},
      {"failed decode", "Pass", "Plain", true, false, ""},
      {"broken shader", "Pass", "Broken", true, false, "*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DebugLog log;
    GLuint program = 0;
    EXPECT_EQ(gpu::BuildProgramFromDirectory(dir.string(), c.vertex, c.fragment, &program, c.encoded), c.ok);
    if (c.log == "*") {
      EXPECT_FALSE(log.text.empty());
      EXPECT_EQ(log.text.back(), '\n');
    } else {
      EXPECT_EQ(log.text, c.log);
    }
    // Some failures may still leave a program name, so any non-zero one is deleted.
    if (program) glDeleteProgram(program);
  }
  // The plain directory set at start serves BuildProgramFromFiles.
  gpu::SetShaderModule(nullptr, dir.c_str());
  GLuint program = 0;
  EXPECT_TRUE(gpu::BuildProgramFromFiles("Pass", "White", &program, false));
  // Building again replaces (and deletes) the program.
  const GLuint first = program;
  EXPECT_TRUE(gpu::BuildProgram(vs.c_str(), white.c_str(), &program));
  // The first program was deleted when BuildProgram filled the same slot.
  EXPECT_FALSE(glIsProgram(first));
  glDeleteProgram(program);
  gpu::SetShaderModule(nullptr, nullptr);
}

// A frame through a frame texture and the copy program into the host's
// framebuffer, read back as it was.
void CopyRoundTrip(int width, int height, int bpp) {
  SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + " at " + std::to_string(bpp));
  FrameBuffer f = FrameBuffer::make(width, height, bpp);
  for (int y = 0; y < height; ++y) {
    // Bytes follow x * 37 + y * 11 + 5 mod 256, so neighbouring bytes differ; at x = 1, y = 2 the
    // byte is 64.
    for (int x = 0; x < width * bpp / 8; ++x) f.row(y)[x] = static_cast<uint8_t>(x * 37 + y * 11 + 5);
  }
  gl_test::Lent lent(f.frame());
  ASSERT_TRUE(lent.ok());
  gpu::CGLToolkit t;
  char16_t err[256] = {};
  ASSERT_TRUE(t.BuildCopyProgram(255, err));
  // Rows of 5 bytes (5 pixels at 8 bpp) or 15 (at 24 bpp) are not multiples of 4, so an upload
  // that relied on this alignment would read skewed rows.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // whatever state came before
  GLuint tex = t.CreateFrameTexture(GL_TEXTURE0, width, height, bpp, GetFrameDataAddr(f.frame()));
  glUseProgram(t.copyProgram);
  glUniform1i(t.texChan0Location, 0);
  gpu::DrawScreenQuad(GL_TEXTURE0, width, height);
  std::vector<uint8_t> back(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, back.data());
  int wrong = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* got = &back[(static_cast<size_t>(y) * width + x) * 4];
      const uint8_t* px = f.pixel(x, y);
      // The first three BGRA bytes must equal the pixel's channels 0 to 2; an 8-bit pixel's one
      // byte must appear in all three, and alpha is not checked.
      for (int c = 0; c < 3; ++c) wrong += got[c] != (bpp == 8 ? px[0] : px[c]);
    }
  }
  EXPECT_EQ(wrong, 0);
  gpu::EndRender();
  glDeleteTextures(1, &tex);
  t.Release();
}

// The sizes mix odd widths and widths that are multiples of 4, at 8, 24 and 32 bpp.
TEST_F(OnContext, FramesThroughTheCopyProgram) {
  CopyRoundTrip(5, 7, 8);
  CopyRoundTrip(16, 6, 8);
  CopyRoundTrip(5, 7, 24);
  CopyRoundTrip(9, 5, 32);
}

// Pixels lit by a white pass after the marking, in the toolkit's own
// framebuffer.
std::set<std::pair<int, int>> Lit(int w, int h, const std::function<void(gpu::CGLToolkit&)>& mark) {
  // Builds the white program, a float target on unit 2 and the toolkit's framebuffer, lets mark
  // set the stencil, draws white and reads the red channel back; any non-zero pixel counts as lit.
  gpu::CGLToolkit t;
  char16_t err[256] = {};
  EXPECT_TRUE(t.BuildWhiteProgram(255, err));
  t.CreateRenderTarget(w, h);
  GLuint target = t.CreateRgbaFloatTexture(GL_TEXTURE2, w, h, nullptr);
  t.BindFramebufferTexture(target);
  mark(t);
  glUseProgram(t.whiteProgram);
  gpu::DrawScreenQuad(GL_TEXTURE0, w, h);
  std::vector<float> px(static_cast<size_t>(w) * h * 4);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, px.data());
  gpu::EndRender();
  std::set<std::pair<int, int>> lit;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (px[(static_cast<size_t>(y) * w + x) * 4] != 0) lit.insert({x, y});
    }
  }
  glDeleteTextures(1, &target);
  t.Release();
  return lit;
}

TEST_F(OnContext, StencilMarksTheGridAndTheRegion) {
  const int W = 64, H = 48;
  FrameBuffer f = FrameBuffer::make(W, H, 8);
  gl_test::Lent lent(f.frame());
  ASSERT_TRUE(lent.ok());
  // Centre (30, 22), 30 by 16, turned 30 degrees.
  const TRectangularRegion turned{30, 22, 30, 16, 30};
  for (const TRectangularRegion* g : {static_cast<const TRectangularRegion*>(nullptr), &turned}) {
    std::set<std::pair<int, int>> grid;
    const TRectangularRegion whole{W / 2.0, H / 2.0, double(W), double(H), 0};
    // A null region is gridded over the whole frame, while the stencil call itself gets the null;
    // cells outside the frame are dropped.
    gpu::EmitRegionGrid(g ? g : &whole, 3, 4, W, H, [&](int c, int r) {
      if (c >= 0 && c < W && r >= 0 && r < H) grid.insert({c, r});
    });
    EXPECT_EQ(Lit(W, H, [&](gpu::CGLToolkit& t) { t.StencilRegionGrid(g, 3, 4, W, H); }), grid);
  }
  // The region's pixels: every centre clearly inside, none clearly outside.
  std::set<std::pair<int, int>> lit = Lit(W, H, [&](gpu::CGLToolkit& t) { t.StencilRegion(&turned, W, H); });
  // Degrees to radians; u and v are the pixel centre in the region's own turned axes.
  const double a = turned.angle * M_PI / 180;
  int inside = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      // The drawing plane puts pixel x's centre at x + 0.5 frame units.
      const double dx = x + 0.5 - turned.cx, dy = y + 0.5 - turned.cy;
      const double u = dx * std::cos(a) + dy * std::sin(a), v = -dx * std::sin(a) + dy * std::cos(a);
      // d is the distance inside the nearest edge, negative outside; pixels within 0.05 of an edge
      // are judged neither way.
      const double d = std::min(turned.width / 2 - std::abs(u), turned.height / 2 - std::abs(v));
      if (d > 0.05) {
        EXPECT_TRUE(lit.count({x, y})) << x << "," << y;
        ++inside;
      } else if (d < -0.05) {
        EXPECT_FALSE(lit.count({x, y})) << x << "," << y;
      }
    }
  }
  // The region's area is 30 * 16 = 480, so over 400 clearly inside pixels keeps the check from
  // passing on an empty mark.
  EXPECT_GT(inside, 400);
  // A null region lifts the restriction.
  EXPECT_EQ(Lit(W, H, [&](gpu::CGLToolkit& t) { t.StencilRegion(nullptr, W, H); }).size(), size_t{W * H});
}

// The region's pixels as the host counts them (pixel x at x, -w/2 <= u <
// w/2): a region drawn round a block, its edges on half pixels, marks the
// whole block and nothing beside it.
TEST_F(OnContext, RegionPixelsAreTheHostsOwn) {
  const struct {
    const char* what;
    int w, h;
    TRectangularRegion region;
  } cases[] = {
      {"a 4 x 4 block's own box", 20, 20, {9.5, 9.5, 4, 4, 0}},
      {"the same turned a quarter", 20, 20, {9.5, 9.5, 4, 4, 90}},
      {"edges on whole pixels", 20, 20, {10, 10, 4, 4, 0}},
      {"the frame's own box", 20, 16, {9.5, 7.5, 20, 16, 0}},
      {"a 2 x 2 frame's own box", 2, 2, {0.5, 0.5, 2, 2, 0}},
      {"turned", 64, 48, {30, 22, 30, 16, 30}},
      {"turned, edges anywhere", 64, 48, {31.3, 23.7, 40.2, 20.6, 17.3}},
      {"a thin one, turned", 64, 48, {30, 22, 50, 1.5, -62}},
      {"larger than the frame", 64, 48, {32, 24, 100, 80, 45}},
      {"partly off the frame", 20, 20, {-3, 5, 10, 6, 20}},
      {"wholly off the frame", 20, 20, {100, 100, 5, 5, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FrameBuffer f = FrameBuffer::make(c.w, c.h, 8);
    gl_test::Lent lent(f.frame());
    ASSERT_TRUE(lent.ok());
    std::set<std::pair<int, int>> host;
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        // The host's own test, with pixel x placed at x rather than x + 0.5.
        if (PixelInRectangularRegion(nullptr, &c.region, TPoint{double(x), double(y)}, 0, 0)) host.insert({x, y});
      }
    }
    EXPECT_EQ(Lit(c.w, c.h, [&](gpu::CGLToolkit& t) { t.StencilRegionPixels(&c.region, c.w, c.h); }), host);
  }
  // The block's box holds the block: columns and rows 8 to 11.
  std::set<std::pair<int, int>> block;
  // Centre 9.5 and width 4 take x - 9.5 in [-2, 2), so x from 7.5 up to 11.5: columns 8 to 11, and
  // rows alike.
  for (int y = 8; y <= 11; ++y) {
    for (int x = 8; x <= 11; ++x) block.insert({x, y});
  }
  FrameBuffer f = FrameBuffer::make(20, 20, 8);
  gl_test::Lent lent(f.frame());
  ASSERT_TRUE(lent.ok());
  const TRectangularRegion box{9.5, 9.5, 4, 4, 0};
  EXPECT_EQ(Lit(20, 20, [&](gpu::CGLToolkit& t) { t.StencilRegionPixels(&box, 20, 20); }), block);
  // A null region lights all 20 * 20 = 400 pixels.
  EXPECT_EQ(Lit(20, 20, [&](gpu::CGLToolkit& t) { t.StencilRegionPixels(nullptr, 20, 20); }).size(), size_t{400});
}

}  // namespace
