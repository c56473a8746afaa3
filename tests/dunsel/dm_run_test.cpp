// The Data Matrix reader through the exported interface, on zint symbols
// drawn at test time: sizes, module sizes, turns, polarities, blur and noise,
// the mirror image, several symbols, damage, the frame edge, its inputs,
// outputs, failures and drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "cpu_time.h"
#include "datamatrix_render.h"
#include "dm_grid.h"
#include "dunsel_symbols.h"

namespace {

using dunsel_test::DmMatrix;
using dunsel_test::DmOptions;
using dunsel_test::DmRender;
using dunsel_test::Reader;
using dunsel_test::Utf8;

struct DmRun {
  Reader reader{"datamatrix"};
  talvix::RunContext ctx{Reader::Module(), reader.index()};
  talvix::RunResult last;

  explicit DmRun(talvix::FrameBuffer f) { ctx.setFrame(u"Input frame", std::move(f)); }
  bool go() {
    last = reader.run(ctx);
    return last.ok;
  }
  std::string text() const {
    const auto s = ctx.strings(u"Result string");
    return s.empty() ? "<none>" : Utf8(s[0]);
  }
  double number(const char16_t* name) const {
    const auto v = ctx.numbers(name);
    return v.empty() ? -1 : v[0];
  }
  std::string error() const { return Utf8(last.error); }
};

// A frame big enough for the symbol at any turn, with the symbol centred.
DmRender Around(const DmMatrix& m, double module, double angle = 0) {
  DmRender r;
  r.module = module;
  r.angle = angle;
  r.width = static_cast<int>(std::hypot(m.cols, m.rows) * module) + 48;
  r.depth = r.width;
  return r;
}

// A symbol tilted towards the camera by tiltX and tiltY, in a frame `room`
// symbol diagonals wide, blurred by a pixel and lightly noised.
DmRender Tilted(const DmMatrix& m, double module, double angle, double tiltX, double tiltY, double room = 1.6) {
  DmRender r = Around(m, module, angle);
  r.width = r.depth = static_cast<int>(std::hypot(m.cols, m.rows) * module * room) + 60;
  r.tiltX = tiltX;
  r.tiltY = tiltY;
  r.blur = 1;
  r.noise = 3;
  return r;
}

std::string Read(const talvix::FrameBuffer& f, bool negative = false) {
  DmRun run(f);
  if (negative) run.ctx.setFlags(u"Negative", {true});
  return run.go() ? run.text() : "<" + run.error() + ">";
}

const std::string kText = "AB12";

TEST(DataMatrixRun, EverySizeReads) {
  for (int version = 1; version <= 30; ++version) {
    const DmMatrix m = dunsel_test::ZintDataMatrix(kText, DmOptions{.size = version});
    EXPECT_EQ(Read(dunsel_test::RenderDataMatrix(m, Around(m, 5))), kText) << m.rows << "x" << m.cols;
  }
}

// Eight-row rectangles whose column beside the far clock track happens to
// be all light or all dark (about one in thirty texts): its lines are as
// clean as the quiet zone past the track. (At 5 px a module and less the
// 8 x 18 symbols' short leg falls too short for the track to be looked for.)
TEST(DataMatrixRun, RectanglesWithALightColumnBesideTheirClockTrack) {
  for (int version : {25, 26}) {  // 8 x 18, 8 x 32
    int found = 0;
    for (uint32_t n = 0; n < 3000 && found < 3; ++n) {
      static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
      std::string data;
      for (int k = 0; k < 5; ++k) data += kAlphabet[(n * 2654435761u >> (5 * k)) % 62];
      const DmMatrix m = dunsel_test::ZintDataMatrix(data, DmOptions{.size = version});
      bool even = true;
      for (int r = 2; r < m.rows - 1; ++r) even = even && m.at(r, m.cols - 2) == m.at(1, m.cols - 2);
      if (!even) continue;
      ++found;
      for (double module : {6.0, 8.0})
        EXPECT_EQ(Read(dunsel_test::RenderDataMatrix(m, Around(m, module))), data)
            << m.rows << "x" << m.cols << " at " << module << " px";
    }
    EXPECT_EQ(found, 3) << "version " << version;
  }
}

// Symbols larger than their data: the encodation ends, pads follow, and the
// text is exactly what was encoded.
TEST(DataMatrixRun, EachEncodationReadsExactlyBeforeThePadding) {
  struct Case {
    const char* what;
    std::string data;
    int version;
    int latch;  // the encodation's latch codeword, which zint must have used
  };
  const Case cases[] = {
      {"EDIFACT", "3;4:5<6=", 4, 240},
      {"EDIFACT after ASCII", "58r K:.6GIF5", 16, 240},
      {"EDIFACT, a longer text", "EDIFACT=:;<>?", 9, 240},
      {"C40", "HELLO WORLD 123", 8, 230},
      {"Text", "hello world abc", 8, 239},
      {"X12", "ABC*>DEF\rGHI", 8, 238},
      {"Base 256", "\xe9\xe8\xe0\xff\x80\x81\x90", 8, 231},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DmMatrix m = dunsel_test::ZintDataMatrix(c.data, DmOptions{.size = c.version});
    const std::vector<uint8_t> cw = dunsel_test::DrawnCodewords(m);
    ASSERT_NE(std::find(cw.begin(), cw.end(), c.latch), cw.end()) << "the encoder took another way";
    ASSERT_NE(std::find(cw.begin(), cw.end(), 129), cw.end()) << "no padding";
    std::u16string text;
    for (unsigned char ch : c.data) text.push_back(ch);
    EXPECT_EQ(Read(dunsel_test::RenderDataMatrix(m, Around(m, 5))), Utf8(text));
  }
}

TEST(DataMatrixRun, TextsWithNulComeBackWhole) {
  struct Case {
    const char* what;
    std::string data;
    int latch;  // 0: ASCII
  };
  const Case cases[] = {
      {"ASCII", std::string("AB\0CD", 5), 0},
      {"Base 256, NUL first", std::string("\0\1\2\xe9\xe8\xe0\xff\x80\x81", 9), 231},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DmMatrix m = dunsel_test::ZintDataMatrix(c.data, DmOptions{.size = 8});
    if (c.latch != 0) {
      const std::vector<uint8_t> cw = dunsel_test::DrawnCodewords(m);
      ASSERT_NE(std::find(cw.begin(), cw.end(), c.latch), cw.end()) << "the encoder took another way";
    }
    std::u16string text;
    for (unsigned char ch : c.data) text.push_back(ch);
    DmRun run(dunsel_test::RenderDataMatrix(m, Around(m, 5)));
    ASSERT_TRUE(run.go()) << run.error();
    EXPECT_EQ(run.ctx.strings(u"Result string").at(0), text);
  }
}

TEST(DataMatrixRun, ModuleSizesTurnsAndPolarities) {
  struct Case {
    int version;
    double module, angle;
    bool negative;
  };
  const Case cases[] = {
      {8, 4, 0, false},  {8, 5, 0, false},   {8, 7, 0, false},   {8, 8, 0, false},    {16, 3, 0, false},
      {4, 6, 90, false}, {4, 6, 180, false}, {4, 6, 270, false}, {8, 5, 90, true},    {8, 5, 180, true},
      {12, 4, 0, true},  {25, 6, 0, false},  {25, 6, 90, false}, {28, 5, 180, false}, {28, 5, 270, true},
      {8, 6, 4, false},  {8, 6, 356, false},
  };
  for (const Case& c : cases) {
    const DmMatrix m = dunsel_test::ZintDataMatrix(kText, DmOptions{.size = c.version});
    DmRender r = Around(m, c.module, c.angle);
    r.negative = c.negative;
    EXPECT_EQ(Read(dunsel_test::RenderDataMatrix(m, r), c.negative), kText)
        << m.rows << "x" << m.cols << " at " << c.module << " px, " << c.angle << " deg"
        << (c.negative ? ", negative" : "");
  }
}

TEST(DataMatrixRun, TurnsThroughAWholeTurn) {
  // 16 x 16 at 6 px. Some turns are missed (here 150, 220 and 240 degrees):
  // the clock tracks run along the staircase of a turned edge.
  const DmMatrix m = dunsel_test::ZintDataMatrix(kText, DmOptions{.size = 4});
  for (double angle : {10, 20, 30, 40, 50, 60, 70, 80, 100, 110, 120, 170, 190, 200, 260, 280, 300, 320, 340, 350}) {
    EXPECT_EQ(Read(dunsel_test::RenderDataMatrix(m, Around(m, 6, angle))), kText) << angle << " deg";
  }
}

// Turns where the clock track line taken ran along the staircase of the
// symbol's edge (the first of the lines counting alike), or where a step of
// noise in the light margin split a run, so that the module centres came
// out one too many and the rows were sampled a module off.
TEST(DataMatrixRun, TurnsWhoseClockTrackLineMetTheEdgeOrNoise) {
  struct Case {
    int version;  // zint's: 4 the 16 x 16 square, 8 the 24 x 24
    double module, angle, noise;
  };
  const Case cases[] = {
      {4, 4.0, 39, 0},   {4, 4.0, 105, 0},  {4, 4.0, 231, 0}, {4, 4.0, 309, 6},
      {4, 5.77, 135, 0}, {4, 5.77, 264, 6}, {8, 3.0, 138, 0}, {8, 3.0, 318, 6},
  };
  for (const Case& c : cases) {
    const DmMatrix m = dunsel_test::ZintDataMatrix("Probe 42", DmOptions{.size = c.version});
    DmRender r = Around(m, c.module, c.angle);
    r.noise = c.noise;
    r.seed = static_cast<uint32_t>(c.angle);
    EXPECT_EQ(Read(dunsel_test::RenderDataMatrix(m, r)), "Probe 42")
        << m.rows << "x" << m.cols << " at " << c.module << " px, " << c.angle << " deg, noise " << c.noise;
  }
}

TEST(DataMatrixRun, BlurAndNoise) {
  const DmMatrix m = dunsel_test::ZintDataMatrix("Blurred 0123456789", DmOptions{.size = 8});
  struct Case {
    double blur, noise;
  };
  for (const Case c : {Case{1, 0}, Case{0, 6}, Case{1, 8}}) {
    DmRender r = Around(m, 6);
    r.blur = c.blur;
    r.noise = c.noise;
    EXPECT_EQ(Read(dunsel_test::RenderDataMatrix(m, r)), "Blurred 0123456789") << c.blur << " " << c.noise;
  }
}

// Sensor noise of a standard deviation of 6 to 13 grey values (uniform,
// amplitude 11 to 22) splits the finder's edge runs, so that no L was found:
// read from a smoothed copy of the frame, searched first at the stronger
// noise and after the frame itself at the milder. Also light on dark, in a
// colour frame and within an examination region; noise alone reads nothing.
TEST(DataMatrixRun, SymbolsUnderStrongSensorNoise) {
  struct Case {
    int version;  // zint's: 4, 6, 8 the 16, 20, 24 squares, 27 the 12 x 26 rectangle
    double module, angle, noise;
    bool negative, colour, region;
  };
  const Case cases[] = {
      {4, 4, 0, 17, false, false, false},    {8, 5, 35, 17, false, false, false},
      {27, 4, 290, 17, false, false, false}, {8, 6, 160, 22, false, false, false},
      {4, 5, 72, 22, true, false, false},    {8, 4, 205, 17, false, true, false},
      {27, 5, 120, 17, false, false, true},  {8, 5, 300, 11, false, false, false},
      {6, 4, 10, 11, false, false, false},   {8, 3.5, 140, 12, false, false, false},
      {4, 4, 260, 12, false, false, false},  {27, 3.5, 20, 12, false, false, false},
  };
  const std::string text = "Noisy label 2345";
  for (const Case& c : cases) {
    const DmMatrix m = dunsel_test::ZintDataMatrix(text, DmOptions{.size = c.version});
    DmRender r = Around(m, c.module, c.angle);
    r.noise = c.noise;
    r.negative = c.negative;
    r.seed = static_cast<uint32_t>(c.angle) + 5;
    const talvix::FrameBuffer grey = dunsel_test::RenderDataMatrix(m, r);
    talvix::FrameBuffer f = grey;
    if (c.colour) {
      f = talvix::FrameBuffer::make(grey.width(), grey.depth(), 32);
      for (int y = 0; y < grey.depth(); ++y)
        for (int x = 0; x < grey.width(); ++x)
          for (int k = 0; k < 3; ++k) f.pixel(x, y)[k] = grey.pixel(x, y)[0];
    }
    DmRun run(f);
    if (c.negative) run.ctx.setFlags(u"Negative", {true});
    if (c.region)
      run.ctx.setRegions(u"Examination region",
                         {TRectangularRegion{r.width / 2.0, r.depth / 2.0, r.width - 8.0, r.depth - 20.0, 315}});
    EXPECT_TRUE(run.go()) << run.error();
    EXPECT_EQ(run.text(), text) << m.rows << "x" << m.cols << " at " << c.module << " px, " << c.angle << " deg, noise "
                                << c.noise;
  }
  DmRender ground;
  ground.width = ground.depth = 240;
  ground.noise = 22;
  EXPECT_EQ(Read(dunsel_test::StorePicture(dunsel_test::DrawPicture({}, ground), ground)), "<Data matrix not found>");
}

// Labels tilted towards the camera about both axes, small modules, some
// blurred: the clock tracks' modules shrink along them and their runs do
// not count, so the symbol is read from its four corners on the grid of
// each size they allow, and only the size that corrects reads. The last
// ones are tilted so far that their sides meet up to 15 degrees off square.
// Each is also printed light on dark.
TEST(DataMatrixRun, SymbolsInPerspectiveReadFromTheirCorners) {
  struct Case {
    int version;  // zint's: 4, 6, 8 the 16, 20, 24 squares, 27 the 12 x 26 rectangle
    double module, angle, tilt, blur;
    uint32_t seed;  // of the noise
  };
  const Case cases[] = {{4, 3, 17, 0.0015, 1, 0},   {6, 3, 123, 0.0015, 0, 7},   {8, 3, 250, 0.0025, 0, 14},
                        {8, 4, 17, 0.0025, 1, 14},  {27, 3, 123, 0.0025, 0, 21}, {27, 4, 123, 0.0025, 0, 21},
                        {4, 4, 17, 0.0045, 0, 0},   {6, 4, 123, 0.0035, 0, 7},   {8, 4, 123, 0.0035, 0, 14},
                        {27, 4, 250, 0.0035, 0, 21}};
  const std::string text = "Tilted 0042";
  for (const Case& c : cases) {
    const DmMatrix m = dunsel_test::ZintDataMatrix(text, DmOptions{.size = c.version});
    DmRender r = Tilted(m, c.module, c.angle, c.tilt, -0.8 * c.tilt);
    r.blur = c.blur;
    r.noise = 4;
    r.seed = c.seed;
    for (const bool negative : {false, true}) {
      r.negative = negative;
      EXPECT_EQ(Read(dunsel_test::RenderDataMatrix(m, r), negative), text)
          << "version " << c.version << ", " << c.module << " px, " << c.angle << " deg, tilt " << c.tilt
          << (negative ? ", negative" : "");
    }
  }
}

// Labels tilted towards the camera on plain ground: their legs meet up to
// 15 degrees off square, so the middle of one leg lies well along the other
// from its end (the longer the legs, the further), and one leg's edge runs
// on past the corner. The same ground without a symbol reads nothing.
TEST(DataMatrixRun, LegsMeetingOffSquare) {
  struct Case {
    int version;                       // zint's: 4, 6, 8, 10, 12 the 16, 20, 24, 32, 40 squares; 27-30 the 12 x 26,
                                       // 12 x 36, 16 x 36, 16 x 48 rectangles
    double angle, tilt, skew, module;  // skew: the tilt about the other axis, as a share of tilt
    double room;                       // the frame's side, in symbol diagonals
  };
  const Case cases[] = {
      {8, 130, 0.0018, 0.8, 4, 1.8},   {8, 130, 0.0024, 0.8, 4, 1.8},   {10, 290, -0.0018, 0.8, 4, 1.8},
      {12, 65, 0.0012, 0.8, 4, 1.8},   {27, 190, 0.0035, -0.8, 4, 1.6}, {28, 153, 0.0015, -0.8, 4, 1.6},
      {28, 190, 0.0025, -0.8, 5, 1.6}, {29, 116, 0.0025, -0.8, 4, 1.6}, {30, 190, 0.0015, -0.8, 5, 1.6},
      {4, 153, 0.0035, -0.8, 5, 1.6},  {6, 190, 0.0025, -0.8, 5, 1.6}};
  const std::string text = "Tilted far 0042";
  for (const Case& c : cases) {
    const DmMatrix m = dunsel_test::ZintDataMatrix(text, DmOptions{.size = c.version});
    DmRender r = Tilted(m, c.module, c.angle, c.tilt, c.skew * c.tilt, c.room);
    EXPECT_EQ(Read(dunsel_test::RenderDataMatrix(m, r)), text)
        << "version " << c.version << ", " << c.angle << " deg, tilt " << c.tilt << ", " << c.module << " px";
    EXPECT_EQ(Read(dunsel_test::StorePicture(dunsel_test::DrawPicture({}, r), r)), "<Data matrix not found>")
        << "version " << c.version;
  }
}

// Labels tilted towards the camera whose paper ends one module past the
// symbol, on a ground of blocks: no whole line past a far side runs clean,
// the lines meeting the symbol at one end and the ground at the other, but
// the paper runs along the far sides and their clock tracks alternate. Where
// the blocks end a few modules out, on flat ground, the first clean lines lie
// there, far past the symbol. A clock track's line may run on past the far
// corner and count one window of the ground: an odd count, which no symbol
// has. Turned near 45 degrees, a leg's far end leaves the frame's axes and
// the far corner stands out past the legs' ends (the four after the first
// sixteen). The next four turn a far side against its leg by a few degrees,
// so that no line parallel to the leg runs along the paper for long; in the
// next one a leg starts off its corner, so that its paper lies further past
// the leg's length, and in the next one a leg's edge runs on past the corner
// by a module or so. In the last one, tilted further, the sides fitted to
// all their edge points lean on the blocks past the paper, while those
// through two edge points lie on the symbol. The same ground without a label
// reads nothing.
TEST(DataMatrixRun, TiltedLabelsOnOneModuleOfPaperBeforeTexture) {
  struct Case {
    int version;  // zint's: 4, 6, 8, 9, 10 the 16, 20, 24, 26, 32 squares, 27 the 12 x 26 rectangle
    double angle, tilt;
    int blocks;  // modules of blocks past the paper before flat ground; 0: blocks everywhere
  };
  const Case cases[] = {{4, 25, 0.0025, 0},   {4, 200, 0.0007, 0},  {6, 64, 0.0015, 0},   {6, 25, -0.0015, 0},
                        {9, 200, 0.0025, 0},  {9, 64, 0.0007, 0},   {27, 25, 0.0007, 0},  {27, 200, 0.0025, 0},
                        {4, 200, 0.0015, 2},  {4, 64, 0, 3},        {6, 25, -0.0015, 3},  {9, 200, 0, 2},
                        {27, 64, -0.0015, 2}, {27, 200, 0.0025, 3}, {8, 64, 0.0007, 0},   {10, 64, 0.0007, 2},
                        {9, 45, 0.0015, 0},   {9, 310, 0.0015, 2},  {9, 220, -0.0025, 0}, {10, 310, 0.0015, 0},
                        {4, 195, 0.0015, 0},  {4, 306, 0.0025, 0},  {4, 47, -0.0025, 0},  {9, 195, 0.0015, 0},
                        {4, 343, 0.0015, 0},  {27, 121, 0.0025, 0}, {6, 128, -0.0035, 0}};
  const std::string text = "Paper 1 module";
  // Blocks of 7 px in grey levels of a hash: edges every few pixels.
  auto block = [](int x, int y) {
    const uint32_t h = (static_cast<uint32_t>(x / 7) * 73856093u) ^ (static_cast<uint32_t>(y / 7) * 19349663u);
    return 60.0 + (h * 2654435761u >> 24) % 140;
  };
  for (const Case& c : cases) {
    const DmMatrix m = dunsel_test::ZintDataMatrix(text, DmOptions{.size = c.version});
    DmRender r = Tilted(m, 4.5, c.angle, c.tilt, 0.7 * c.tilt);
    // The paper and the blocks' reach: dark matrices wider on each side,
    // drawn as the symbol is placed.
    auto around = [&](int wider) {
      const DmMatrix cover{m.rows + 2 * wider, m.cols + 2 * wider,
                           std::vector<uint8_t>(static_cast<size_t>(m.rows + 2 * wider) * (m.cols + 2 * wider), 1)};
      return dunsel_test::DrawPicture({{&cover, r}}, r);
    };
    const std::vector<double> label = dunsel_test::DrawPicture({{&m, r}}, r);
    const std::vector<double> paper = around(1), blocks = around(c.blocks > 0 ? 1 + c.blocks : 0);
    std::vector<double> pic = label, bare(label.size());
    for (int y = 0; y < r.depth; ++y)
      for (int x = 0; x < r.width; ++x) {
        const size_t k = static_cast<size_t>(y) * r.width + x;
        const double covered = (r.light - paper[k]) / (r.light - r.dark);
        bare[k] = c.blocks > 0 && blocks[k] > (r.light + r.dark) / 2 ? 150.0 : block(x, y);
        pic[k] = covered * label[k] + (1 - covered) * bare[k];
      }
    EXPECT_EQ(Read(dunsel_test::StorePicture(pic, r)), text)
        << "version " << c.version << ", " << c.angle << " deg, tilt " << c.tilt << ", blocks " << c.blocks;
    EXPECT_EQ(Read(dunsel_test::StorePicture(bare, r)), "<Data matrix not found>") << "version " << c.version;
  }
}

// A label on one module of paper over a board or stripes, turned to `turn`
// degrees, and the same ground bare.
struct GroundCase {
  bool stripes;                      // else a board
  double square, turn, dark, light;  // squares or stripes in pixels, their turn in degrees
};
std::pair<talvix::FrameBuffer, talvix::FrameBuffer> OnOneModuleOfPaper(const DmMatrix& m, const DmRender& r,
                                                                       const GroundCase& g) {
  const double t = g.turn * M_PI / 180;
  auto ground = [&](int x, int y) {
    const int u = static_cast<int>(std::floor((x * std::cos(t) + y * std::sin(t)) / g.square));
    const int v = static_cast<int>(std::floor((y * std::cos(t) - x * std::sin(t)) / g.square));
    return (g.stripes ? u : u + v) % 2 != 0 ? g.dark : g.light;
  };
  const DmMatrix cover{m.rows + 2, m.cols + 2, std::vector<uint8_t>(static_cast<size_t>(m.rows + 2) * (m.cols + 2), 1)};
  const std::vector<double> label = dunsel_test::DrawPicture({{&m, r}}, r),
                            paper = dunsel_test::DrawPicture({{&cover, r}}, r);
  std::vector<double> pic = label, bare(label.size());
  for (int y = 0; y < r.depth; ++y)
    for (int x = 0; x < r.width; ++x) {
      const size_t k = static_cast<size_t>(y) * r.width + x;
      const double covered = (r.light - paper[k]) / (r.light - r.dark);
      bare[k] = ground(x, y);
      pic[k] = covered * label[k] + (1 - covered) * bare[k];
    }
  return {dunsel_test::StorePicture(pic, r), dunsel_test::StorePicture(bare, r)};
}

// A label turned to `angle` and tilted on one module of paper over the
// ground reads `text`; the same ground without it reads nothing.
void ExpectReadOnOneModuleOfPaper(const std::string& text, int version, double module, double angle, double tiltX,
                                  double tiltY, const GroundCase& g, double blur = 1) {
  const DmMatrix m = dunsel_test::ZintDataMatrix(text, DmOptions{.size = version});
  DmRender r = Tilted(m, module, angle, tiltX, tiltY);
  r.blur = blur;
  const auto [pic, bare] = OnOneModuleOfPaper(m, r, g);
  EXPECT_EQ(Read(pic), text) << "version " << version << ", " << module << " px, " << angle << " deg, tilt " << tiltX
                             << (g.stripes ? ", stripes " : ", squares ") << g.square;
  EXPECT_EQ(Read(bare), "<Data matrix not found>") << "version " << version << ", " << angle << " deg";
}

// Labels tilted by 0.00096 about one axis and tiltX about the other.
struct TiltedCase {
  int version;  // zint's: 1, 2, 3, 4, 6, 8, 10 the 10, 12, 14, 16, 20, 24, 32 squares; 25 to 28 the 8 x 18, 8 x 32,
                // 12 x 26, 12 x 36
  double module, angle, tiltX;
  GroundCase ground;
};

template <size_t N>
void ExpectEachReadsOnOneModuleOfPaper(const TiltedCase (&cases)[N], double blur = 1) {
  for (const TiltedCase& c : cases)
    ExpectReadOnOneModuleOfPaper("Board 1 module", c.version, c.module, c.angle, c.tiltX, 0.00096, c.ground, blur);
}

// Labels on one module of paper over a board or stripes at any angle: the
// clock tracks' lines, reaching 8 pixels past the corners, run into the
// ground and count its edges as modules or split the first run. The same
// ground without a label reads nothing.
TEST(DataMatrixRun, ClockTracksOnOneModuleOfPaperBeforeBoardsAndStripes) {
  struct Case {
    int version;  // zint's: 4, 6, 8, 10 the 16, 20, 24, 32 squares
    double module, angle, tilt;
    GroundCase ground;
  };
  const Case cases[] = {{4, 4, 55, 0, {false, 6, 83, 70, 190}},
                        {6, 5, 10, -0.0012, {true, 10, 49, 70, 190}},
                        {8, 4, 280, 0, {false, 10, 308, 70, 190}},
                        {10, 4, 235, 0, {false, 6, 252, 70, 190}},
                        {6, 3, 190, -0.0012, {true, 16, 240, 100, 160}}};
  for (const Case& c : cases)
    ExpectReadOnOneModuleOfPaper("Board 1 module", c.version, c.module, c.angle, c.tilt, 0.8 * c.tilt, c.ground);
}

// Labels tilted about both axes on one module of paper over a board or
// stripes: the far side leaves the test lines parallel to the leg, which
// meet the ground at both ends and cross the paper between; lines turned
// by a few degrees run along the paper's strip. The same ground without a
// label reads nothing.
TEST(DataMatrixRun, PaperStripsBetweenTheGroundAtBothEndsOfATestLine) {
  const TiltedCase cases[] = {{4, 4, 10, 0.0012, {true, 10, 49, 70, 190}},
                              {6, 3, 235, -0.0012, {false, 10, 252, 70, 190}},
                              {8, 3, 55, -0.0012, {false, 16, 83, 70, 190}},
                              {8, 3, 145, 0.0012, {true, 10, 195, 100, 160}},
                              {4, 3, 100, 0.0012, {false, 10, 128, 70, 190}}};
  ExpectEachReadsOnOneModuleOfPaper(cases);
}

// Squares tilted steeply on one module of paper over a board or stripes,
// turned near a diagonal: the far side leaves the leg by ten degrees and
// more, and only lines turned by as much run along the paper's strip. The
// same ground without a label reads nothing.
TEST(DataMatrixRun, PaperStripsTurnedFarFromTheLeg) {
  const TiltedCase cases[] = {
      {6, 3, 145, -0.0018, {false, 16, 173, 100, 160}},  {6, 4, 305, 0.0025, {true, 10, 344, 70, 190}},
      {8, 3, 235, 0.0025, {true, 10, 274, 70, 190}},     {8, 4, 35, -0.0018, {true, 10, 74, 70, 190}},
      {10, 3, 235, -0.0025, {false, 16, 263, 100, 160}}, {10, 4, 125, 0.0018, {true, 10, 164, 70, 190}},
      {12, 4, 325, -0.0018, {false, 16, 353, 100, 160}},
  };
  ExpectEachReadsOnOneModuleOfPaper(cases);
}

// Squares tilted on one module of paper over a board or stripes: no test
// line past the far sides runs clean, and no line's halves both alternate
// as a track does; a whole line does. The same ground without a label
// reads nothing.
TEST(DataMatrixRun, FarClockTracksAlternatingOnlyOverAWholeLine) {
  const TiltedCase cases[] = {
      {4, 3, 145, -0.0012, {false, 6, 173, 70, 190}},  {4, 3, 10, -0.0012, {false, 16, 27, 100, 160}},
      {4, 5, 55, 0.0012, {true, 10, 94, 70, 190}},     {4, 3, 325, 0.0012, {true, 10, 364, 70, 190}},
      {6, 4, 235, 0.0012, {false, 16, 252, 100, 160}}, {6, 4, 55, -0.0012, {true, 10, 94, 70, 190}},
      {8, 4, 145, 0.0012, {true, 10, 184, 70, 190}},   {10, 3, 100, 0.0012, {true, 10, 139, 70, 190}},
  };
  ExpectEachReadsOnOneModuleOfPaper(cases);
}

// Rectangles tilted on one module of paper over a board or stripes: no
// test line past the far sides runs clean, and the short far side's clock
// track holds too few modules for each half of a line to alternate as a
// track does; the whole line does. The same ground without a label reads
// nothing.
TEST(DataMatrixRun, RectanglesWhoseShortFarTrackIsTooShortToHalve) {
  const TiltedCase cases[] = {
      {25, 4, 100, -0.0012, {true, 10, 139, 70, 190}},  {25, 5, 235, 0.0012, {false, 6, 263, 70, 190}},
      {26, 4, 145, 0.0012, {false, 16, 162, 100, 160}}, {26, 5, 190, 0.0012, {true, 10, 229, 70, 190}},
      {27, 4, 100, 0.0012, {false, 16, 117, 100, 160}}, {27, 5, 280, -0.0012, {false, 6, 308, 70, 190}},
      {28, 4, 55, -0.0012, {true, 10, 94, 70, 190}},    {28, 5, 325, -0.0012, {false, 16, 342, 100, 160}},
  };
  for (const TiltedCase& c : cases)
    ExpectReadOnOneModuleOfPaper("AB1234", c.version, c.module, c.angle, c.tiltX, 0.00096, c.ground);
}

// Labels on one module of paper over a board or stripes in line with a
// leg: the leg's segment runs on along the ground's edges past the far
// corner, and the tracks laid from there count the ground. The leg's dark
// run ends at the corner. The same ground without a label reads nothing.
TEST(DataMatrixRun, LegsRunningOnAlongTheGroundPastTheFarCorner) {
  const TiltedCase cases[] = {
      {4, 4, 55, 0.0012, {false, 6, 55, 70, 190}},     {4, 4, 55, 0.0012, {true, 6, 55, 70, 190}},
      {6, 4, 190, -0.0012, {false, 6, 190, 70, 190}},  {8, 5, 55, -0.0012, {false, 16, 55, 70, 190}},
      {10, 5, 280, 0.0012, {false, 10, 370, 70, 190}}, {4, 5, 325, 0.0012, {true, 6, 415, 70, 190}},
  };
  ExpectEachReadsOnOneModuleOfPaper(cases);
}

// Labels on one module of paper over a board or stripes in line with a
// leg, whose far side shows no clean test line: the leg's segment runs on
// along the ground past its far end, and the far side's track, looked for
// about the segment's end, stands a module or more before it, where the
// leg's dark run ends. The same ground without a label reads nothing.
TEST(DataMatrixRun, FarSideTrackWhereALegRunningOnAlongTheGroundEndsDark) {
  const TiltedCase cases[] = {
      {4, 3, 10, -0.0012, {false, 16, 10, 70, 190}},   {4, 3, 145, 0.0012, {false, 10, 145, 70, 190}},
      {4, 4, 325, -0.0012, {false, 16, 325, 70, 190}}, {6, 3, 325, -0.0012, {true, 10, 325, 70, 190}},
      {8, 3, 100, -0.0012, {false, 16, 100, 70, 190}}, {10, 4, 55, -0.0012, {true, 16, 55, 70, 190}},
  };
  ExpectEachReadsOnOneModuleOfPaper(cases);
}

// Labels tilted on one module of paper over a board or stripes: at the L's
// corner one leg's edge blurs into the dark ground and its segment starts
// off the corner, while the other's runs on past it along the ground. The
// same ground without a label reads nothing.
TEST(DataMatrixRun, ALegRunningOnPastTheCornerWhileTheOtherStartsOffIt) {
  const TiltedCase cases[] = {
      {5, 4, 145, -0.0012, {true, 10, 173, 70, 190}},
      {6, 4, 280, 0.0012, {false, 16, 308, 70, 190}},
      {8, 3, 190, 0.0012, {true, 10, 218, 70, 190}},
      {10, 3, 235, 0.0012, {false, 30, 263, 70, 190}},
  };
  ExpectEachReadsOnOneModuleOfPaper(cases);
}

// Labels tilted on one module of paper over a board or stripes: at the far
// corner a leg's edge blurs into the dark ground, so its segment ends up to
// two modules short, and the far side's track stands past the leg's end by
// more than a module. The same ground without a label reads nothing.
TEST(DataMatrixRun, FarSideTrackTwoModulesPastALegEndingShort) {
  const TiltedCase cases[] = {
      {6, 3, 235, 0.0012, {true, 10, 235, 70, 190}},
      {10, 5, 100, -0.0012, {false, 16, 128, 70, 190}},
  };
  ExpectEachReadsOnOneModuleOfPaper(cases);
}

// Labels tilted on one module of paper over a board or stripes: near the
// L's corner a leg's edge blurs into the dark ground across the paper, so
// its segment starts up to a sixth of its length off the corner, and the
// legs are not placed square. The same ground without a label reads nothing.
TEST(DataMatrixRun, LegsStartingASixthOffTheCornerOnOneModuleOfPaper) {
  const TiltedCase cases[] = {
      {10, 3, 145, 0.0012, {true, 6, 173, 70, 190}},   {4, 4, 190, 0.0012, {true, 6, 190, 70, 190}},
      {6, 3, 145, 0.0012, {false, 6, 145, 70, 190}},   {6, 5, 145, 0.0012, {true, 16, 145, 70, 190}},
      {8, 3, 10, 0.0012, {false, 10, 10, 70, 190}},    {8, 4, 55, 0.0012, {false, 6, 83, 70, 190}},
      {6, 3, 325, -0.0012, {false, 16, 353, 70, 190}},
  };
  ExpectEachReadsOnOneModuleOfPaper(cases);
}

// Labels on one module of paper over a board or stripes turned with them:
// a ground's edge in line with a leg past one of its ends is joined to the
// leg's segment, which then runs past the corner or the far end and makes
// no L with the other leg. The same ground without a label reads nothing.
TEST(DataMatrixRun, LegsJoinedToTheGroundsEdgeAcrossThePaper) {
  struct Case {
    int version;  // zint's: 4, 6, 8, 10 the 16, 20, 24, 32 squares, 27 the 12 x 26 rectangle
    double module, angle, tilt;
    bool stripes;  // else a board
    double square;
  };
  const Case cases[] = {{4, 4, 280, 0, true, 6},        {6, 3, 145, 0, false, 16},      {8, 5, 325, 0, false, 16},
                        {10, 4, 325, 0.0012, false, 6}, {27, 5, 190, 0.0012, true, 10}, {8, 3, 100, 0, true, 6},
                        {27, 4, 145, 0, false, 10}};
  for (const Case& c : cases)
    ExpectReadOnOneModuleOfPaper("Board 1 module", c.version, c.module, c.angle, c.tilt, 0.8 * c.tilt,
                                 {c.stripes, c.square, c.angle, 70, 190});
}

// Eight-row rectangles tilted towards the camera on one module of paper over
// flat ground: the short leg crosses five or six scan lines, and its segment
// starts up to a line's spacing off the corner, more than a tenth of the leg,
// while the legs meet up to 15 degrees off square. The same ground without a
// label reads nothing.
TEST(DataMatrixRun, EightRowRectanglesWhoseShortLegStartsALineOffTheCorner) {
  struct Case {
    int version;  // zint's: 25 the 8 x 18, 26 the 8 x 32 rectangle
    double module, angle, tilt;
  };
  const Case cases[] = {{25, 5.5, 180, 0.0025},  {25, 4.5, 330, -0.0025}, {25, 5.5, 55, 0.0025}, {26, 4.5, 180, 0.0025},
                        {26, 4.5, 355, -0.0025}, {26, 4.5, 8, -0.0025},   {26, 5.5, 190, 0.0025}};
  for (const Case& c : cases)
    ExpectReadOnOneModuleOfPaper("AB1234", c.version, c.module, c.angle, c.tilt, -0.9 * c.tilt,
                                 {false, 1e5, 0, 120, 120});
}

// Small symbols (10 to 14 modules a side, or 8 rows) tilted on one module of
// paper over a board or stripes: no line past a far side runs clean, and
// half of a track line there holds three or four modules, too few edges to
// show a track. The same ground without a label reads nothing.
TEST(DataMatrixRun, SmallSymbolsWhoseFarSideHalvesHoldFewModules) {
  const TiltedCase cases[] = {
      {1, 3.5, 10, 0, {false, 10, 38, 70, 190}},          {1, 3.5, 190, -0.0012, {false, 16, 274, 100, 160}},
      {1, 4.5, 235, 0.0012, {true, 6, 263, 70, 190}},     {2, 3.5, 100, -0.0012, {false, 16, 128, 100, 160}},
      {2, 4, 10, 0.0012, {true, 6, 66, 70, 190}},         {3, 3.5, 100, 0, {false, 10, 184, 70, 190}},
      {3, 3.5, 145, -0.0012, {false, 16, 145, 100, 160}}, {25, 4, 325, -0.0012, {false, 16, 325, 100, 160}},
      {26, 3.5, 10, 0, {false, 10, 38, 70, 190}}};
  for (const TiltedCase& c : cases)
    ExpectReadOnOneModuleOfPaper(kText, c.version, c.module, c.angle, c.tiltX, 0.00096, c.ground);
}

// Ten-module squares on one module of paper over a board or stripes: a
// leg's segment starts on the scan line a module before the corner, more
// than a tenth of a short leg past it, and the other leg's end lies a pixel
// or two off the corner. The same ground without a label reads nothing.
TEST(DataMatrixRun, ShortLegsWhoseSegmentStartsAModulePastTheCorner) {
  const TiltedCase cases[] = {{1, 4, 235, 0, {false, 10, 235, 70, 190}},
                              {1, 4, 235, 0.0012, {true, 6, 263, 70, 190}},
                              {1, 4, 280, 0, {false, 10, 364, 70, 190}}};
  for (const TiltedCase& c : cases)
    ExpectReadOnOneModuleOfPaper(kText, c.version, c.module, c.angle, c.tiltX, 0.00096, c.ground);
}

// Small symbols on one module of paper over a dark board or stripes: a
// leg's edge blurs into the ground's across the paper, so its segment is
// the ground's edge a module outside, of the other polarity, and the
// polarities place the legs nowhere. The same ground without a label reads
// nothing.
TEST(DataMatrixRun, SmallSymbolsWhoseLegSegmentIsTheGroundsEdge) {
  const TiltedCase cases[] = {
      {1, 4, 10, 0.0012, {false, 16, 94, 100, 160}},    {1, 4.5, 280, 0, {true, 6, 280, 70, 190}},
      {2, 4.5, 100, 0.0012, {false, 10, 128, 70, 190}}, {3, 4.5, 145, -0.0012, {false, 16, 229, 100, 160}},
      {4, 3.5, 55, 0, {false, 10, 83, 70, 190}},        {25, 4.5, 55, 0.0012, {true, 6, 55, 70, 190}}};
  for (const TiltedCase& c : cases)
    ExpectReadOnOneModuleOfPaper(kText, c.version, c.module, c.angle, c.tiltX, 0.00096, c.ground);
}

// Labels tilted towards the camera on one module of paper over a board or
// stripes: the far sides, walked in from the region's edge, stop on the
// ground past the paper on many lines, so the far corner lies modules off
// and the tracks laid to it name no size. The clock tracks walked from the
// legs' ends alternate up to the far corner. In the last three one track
// breaks off early and its walk turns: the far corner is where the other
// ends. The same ground without a label reads nothing.
TEST(DataMatrixRun, FarCornersWhereTheClockTracksStopAlternating) {
  struct Case {
    int version;  // zint's: 4, 6, 8, 10 the 16, 20, 24, 32 squares, 27 the 12 x 26 rectangle
    double module, angle, tiltX, tiltY;
    GroundCase ground;
  };
  const Case cases[] = {{4, 5, 116, 0.0025, 0.00096, {true, 11, 150, 70, 190}},
                        {6, 4, 194, -0.0012, -0.00096, {false, 6, 245, 70, 190}},
                        {8, 5, 279, 0.0018, 0.00096, {true, 11, 279, 70, 190}},
                        {10, 4, 187, 0.0018, 0.00144, {false, 11, 238, 70, 190}},
                        {27, 5, 24, 0.0025, 0.002, {false, 6, 41, 70, 190}},
                        {6, 4, 88, -0.0025, -0.002, {true, 9, 134, 70, 190}},
                        {8, 5, 55, -0.0018, -0.00144, {false, 9, 55, 70, 190}},
                        {27, 5, 118, -0.0018, 0.00096, {false, 13, 118, 70, 190}}};
  for (const Case& c : cases)
    ExpectReadOnOneModuleOfPaper("Board 1 module", c.version, c.module, c.angle, c.tiltX, c.tiltY, c.ground);
}

// Labels tilted on one module of paper over a board or stripes whose far
// sides, walked from the region's edge, meet a module or two off the
// symbol's far corner: no size's tracks alternate on the corners they give
// until the far corner moves to where they do. The same ground without a
// label reads nothing.
TEST(DataMatrixRun, FarCornerAModuleOrTwoOffOnOneModuleOfPaper) {
  const TiltedCase cases[] = {
      {4, 5, 190, 0.0012, {false, 6, 218, 70, 190}},  {5, 4, 10, 0.0012, {false, 10, 27, 70, 190}},
      {6, 3, 55, 0.0012, {false, 6, 83, 70, 190}},    {8, 4, 55, -0.0012, {true, 16, 105, 100, 160}},
      {10, 4, 190, 0.0012, {true, 10, 229, 70, 190}},
  };
  ExpectEachReadsOnOneModuleOfPaper(cases);
}

// Labels tilted on one module of paper over a board or stripes in line
// with a leg, whose tracks never count: the leg's segment runs on along the
// ground, and the corner grid's corners with it, until the legs are trimmed
// back to their dark runs. The same ground without a label reads nothing.
TEST(DataMatrixRun, CornerGridOfLegsTrimmedToTheirDarkRuns) {
  const TiltedCase cases[] = {
      {5, 4, 10, 0.0012, {false, 10, 100, 70, 190}},   {6, 5, 190, 0.0012, {true, 10, 190, 70, 190}},
      {7, 3, 235, -0.0012, {false, 10, 325, 70, 190}}, {8, 4, 55, -0.0012, {true, 10, 55, 70, 190}},
      {10, 3, 55, -0.0012, {false, 6, 55, 70, 190}},
  };
  ExpectEachReadsOnOneModuleOfPaper(cases);
}

// Labels blurred by 1.3 pixels on one module of paper over a board or
// stripes, whose fitted legs turn at their ends: the corner grid reads on
// the corners once each leg is turned to its sharpest edge. The same ground
// without a label reads nothing.
TEST(DataMatrixRun, CornerGridOfLegsTurnedToTheirSharpestEdges) {
  const TiltedCase cases[] = {
      {6, 4, 100, 0.0012, {false, 6, 100, 70, 190}},  {8, 5, 145, -0.0012, {true, 10, 184, 70, 190}},
      {10, 5, 55, 0.0012, {false, 10, 72, 70, 190}},  {8, 4, 235, 0.0012, {true, 16, 285, 100, 160}},
      {4, 4, 100, 0.0012, {false, 10, 117, 70, 190}},
  };
  ExpectEachReadsOnOneModuleOfPaper(cases, 1.3);
}

// Labels on one module of paper over stripes or a board whose squares come
// near the modules' pitch: a clock track's line runs on at either end into
// the ground, which alternates as a track does, and counts up to two of its
// runs, or a run split inside ends the count early, so the counts name no
// size or the wrong one. The same ground without a label reads nothing.
TEST(DataMatrixRun, ClockTracksCountingTheGroundPastTheirEnds) {
  struct Case {
    int version;  // zint's: 4, 6, 8, 10 the 16, 20, 24, 32 squares, 27, 28, 29 12 x 26, 12 x 36, 16 x 36
    double module, angle, tiltX;  // tilted by 0.8 tiltX about the other axis
    bool stripes;
    double square, turn;  // the ground's squares or stripes in modules, their turn against the symbol's
  };
  const Case cases[] = {
      {10, 3, 235, 0, true, 1, 0},    {4, 3, 55, 0, true, 1, 90},          {6, 4, 190, 0.0012, true, 1.2, 90},
      {27, 4, 235, 0, false, 1.2, 0}, {29, 5, 280, 0.0012, false, 1.2, 0}, {8, 3, 280, 0, false, 1.5, 90},
      {28, 4, 100, 0, false, 1.5, 0}, {10, 3.5, 280, 0, true, 1, 0},       {8, 5, 325, 0, true, 1.2, 90}};
  for (const Case& c : cases)
    ExpectReadOnOneModuleOfPaper("Board 1 module", c.version, c.module, c.angle, c.tiltX, 0.8 * c.tiltX,
                                 GroundCase{c.stripes, c.square * c.module, c.angle + c.turn, 70, 190});
}

// One instance reading pictures one after another answers each as a fresh
// instance does: a large frame, a symbol on narrow paper, noise, a small
// frame and a turned symbol, twice over.
TEST(DataMatrixRun, AnInstanceAnswersEachPictureAsAFreshOneDoes) {
  const DmMatrix big = dunsel_test::ZintDataMatrix("Instance 1", DmOptions{.size = 9});
  const DmMatrix small = dunsel_test::ZintDataMatrix("Instance 2", DmOptions{.size = 27});
  DmRender wide = Around(big, 6);
  wide.width = 900;
  DmRender turned = Around(small, 4, 137);
  turned.tiltX = 0.002;
  turned.blur = 1;
  turned.noise = 4;
  DmRender noise = Around(small, 4);
  noise.noise = 60;
  const std::vector<talvix::FrameBuffer> pictures = {
      dunsel_test::RenderDataMatrix(big, wide), dunsel_test::RenderDataMatrix(small, turned),
      dunsel_test::StorePicture(dunsel_test::DrawPicture({}, noise), noise),
      dunsel_test::RenderDataMatrix(small, Around(small, 3))};
  auto answer = [](const talvix::RunResult& r, const talvix::RunContext& ctx) {
    std::string out = r.ok ? "read " : "none " + Utf8(r.error);
    for (const auto& text : ctx.strings(u"Result string")) out += Utf8(text) + " ";
    for (const char16_t* name :
         {u"Unused error correction", u"Symbol contrast", u"White module to black module width ratio"})
      for (double v : ctx.numbers(name)) out += std::to_string(v) + " ";
    for (const TRectangle& q : ctx.rectangles(u"Output region"))
      out += std::to_string(q.cx) + "," + std::to_string(q.cy) + "," + std::to_string(q.width) + " ";
    return out;
  };
  Reader kept{"datamatrix"};
  for (int round = 0; round < 2; ++round)
    for (size_t k = 0; k < pictures.size(); ++k) {
      talvix::RunContext ctx{Reader::Module(), kept.index()};
      ctx.setFrame(u"Input frame", pictures[k]);
      const talvix::RunResult r = kept.run(ctx);
      DmRun fresh(pictures[k]);
      fresh.go();
      EXPECT_EQ(answer(r, ctx), answer(fresh.last, fresh.ctx)) << "picture " << k << ", round " << round;
    }
  // The pictures with a symbol read.
  DmRun first(pictures[0]), second(pictures[1]);
  EXPECT_EQ(first.go() ? first.text() : "", "Instance 1");
  EXPECT_EQ(second.go() ? second.text() : "", "Instance 2");
}

// Tilted about both axes the same way, a label's sides through two edge
// points each may cross or meet far off square; the sides fitted to all
// the edge points meet at the corners, and the corners read.
TEST(DataMatrixRun, SidesThatMeetOnlyWhenFittedToAllTheirEdgePoints) {
  struct Case {
    int version;  // zint's: 6 the 20 square, 29 the 16 x 36 rectangle
    double module, tilt, blur;
  };
  const std::string text = "Tilted 0042";
  for (const Case& c : {Case{29, 4, 0.003, 1}, Case{29, 5, 0.003, 1}, Case{6, 4, 0.0045, 0}, Case{6, 5, 0.003, 0}}) {
    const DmMatrix m = dunsel_test::ZintDataMatrix(text, DmOptions{.size = c.version});
    DmRender r = Tilted(m, c.module, 140, c.tilt, 0.9 * c.tilt);
    r.blur = c.blur;
    r.noise = 4;
    r.seed = 3;
    EXPECT_EQ(Read(dunsel_test::RenderDataMatrix(m, r)), text)
        << "version " << c.version << ", " << c.module << " px, tilt " << c.tilt;
  }
}

// Small modules turned off the quarter turns under sensor noise, square and
// 12 x 26: a finder leg's edge there is a staircase with a pixel's jitter,
// and where a data module's edge branches off it the chained leg must not
// stop short.
TEST(DataMatrixRun, TurnedNoisySymbolsOfSmallModules) {
  struct Case {
    int version;  // zint's: 4, 6, 8 the 16, 20, 24 squares, 27 the 12 x 26 rectangle
    double module, angle;
    const char* text;
  };
  const Case cases[] = {
      {4, 3.5, 25, "Noisy label 2345"},  {4, 4.0, 157, "Noisy label 2345"},  {6, 3.5, 146, "Turned 01"},
      {6, 4.0, 223, "LOT 778-21 / 09"},  {8, 3.0, 179, "Noisy label 2345"},  {8, 3.5, 14, "Noisy label 2345"},
      {8, 4.0, 344, "Noisy label 2345"}, {27, 3.5, 47, "LOT 778-21 / 09"},   {27, 3.5, 355, "Noisy label 2345"},
      {27, 4.0, 14, "LOT 778-21 / 09"},  {27, 4.0, 190, "Noisy label 2345"},
  };
  for (const Case& c : cases) {
    const DmMatrix m = dunsel_test::ZintDataMatrix(c.text, DmOptions{.size = c.version});
    DmRender r = Around(m, c.module, c.angle);
    r.noise = 5;
    r.blur = 0.5;
    r.seed = static_cast<uint32_t>(c.angle);
    EXPECT_EQ(Read(dunsel_test::RenderDataMatrix(m, r)), c.text)
        << m.rows << "x" << m.cols << " at " << c.module << " px, " << c.angle << " deg";
  }
}

// The same family where the two edge points a side line goes through stray
// by a pixel of noise and turn it off the symbol, so that a corner or the
// far modules are missed, a clock track's run ends stray as far, and the
// cross of pixels a module is sampled by reaches into its neighbour: the
// first six and the last two an earlier build read and a later one lost,
// the others read by neither.
TEST(DataMatrixRun, TurnedNoisySymbolsWhoseSidesStrayByAPixel) {
  struct Case {
    int version;  // zint's: 4, 6, 8 the 16, 20, 24 squares, 27 and 29 the 12 x 26 and 16 x 36 rectangles
    double module, angle, noise;
  };
  const Case cases[] = {
      {6, 4.0, 353, 5},  {8, 3.5, 24, 8},   {8, 3.5, 52, 5},  {8, 3.5, 108, 5}, {29, 3.5, 115, 8},
      {29, 3.5, 129, 8}, {4, 3.5, 143, 5},  {6, 3.0, 269, 5}, {8, 3.5, 178, 5}, {27, 3.0, 66, 5},
      {27, 3.5, 255, 5}, {27, 4.0, 213, 5}, {29, 3.5, 31, 5}, {8, 3.5, 52, 8},  {27, 3.5, 227, 8},
  };
  const std::string text = "Noisy label 2345";
  for (const Case& c : cases) {
    const DmMatrix m = dunsel_test::ZintDataMatrix(text, DmOptions{.size = c.version});
    DmRender r = Around(m, c.module, c.angle);
    r.noise = c.noise;
    r.blur = 0.5;
    r.seed = static_cast<uint32_t>(c.angle);
    EXPECT_EQ(Read(dunsel_test::RenderDataMatrix(m, r)), text)
        << m.rows << "x" << m.cols << " at " << c.module << " px, " << c.angle << " deg, noise " << c.noise;
  }
}

// Symbols of 3 px modules under blur and noise, whose clock track edges
// fall short of the track line's middle grey: read with an edge any step of
// the line when the middle-grey edges read nothing.
TEST(DataMatrixRun, SmallBlurredModulesWhoseTrackEdgesMissTheMiddleGrey) {
  struct Case {
    int version;  // zint's: 4, 6, 8 the 16, 20, 24 squares, 27 the 12 x 26 rectangle
    double angle;
  };
  const Case cases[] = {{4, 98}, {6, 7}, {6, 175}, {8, 49}, {8, 210}, {8, 294}, {27, 119}, {27, 350}};
  const std::string text = "Noisy label 2345";
  for (const Case& c : cases) {
    const DmMatrix m = dunsel_test::ZintDataMatrix(text, DmOptions{.size = c.version});
    DmRender r = Around(m, 3.0, c.angle);
    r.noise = 5;
    r.blur = 0.8;
    r.seed = static_cast<uint32_t>(c.angle);
    EXPECT_EQ(Read(dunsel_test::RenderDataMatrix(m, r)), text)
        << m.rows << "x" << m.cols << " at " << c.angle << " deg";
  }
}

TEST(DataMatrixRun, ExactlyOneOfASymbolAndItsMirrorImageReads) {
  for (int version : {2, 8, 25}) {
    const DmMatrix m = dunsel_test::ZintDataMatrix(kText, DmOptions{.size = version});
    const DmMatrix mirror = dunsel_test::Mirrored(m);
    for (double angle : {0.0, 90.0, 180.0}) {
      EXPECT_EQ(Read(dunsel_test::RenderDataMatrix(m, Around(m, 6, angle))), kText) << version << " " << angle;
      EXPECT_EQ(Read(dunsel_test::RenderDataMatrix(mirror, Around(m, 6, angle))), "<Data matrix not found>")
          << version << " " << angle;
    }
  }
}

TEST(DataMatrixRun, SeveralSymbolsDamageAndTheFrameEdge) {
  const DmMatrix first = dunsel_test::ZintDataMatrix("FIRST", DmOptions{.size = 6});
  const DmMatrix second = dunsel_test::ZintDataMatrix("SECOND", DmOptions{.size = 6});
  DmRender frame;
  frame.width = 400;
  frame.depth = 200;
  DmRender a = frame, b = frame;
  a.module = b.module = 6;
  a.cx = 100;
  b.cx = 300;
  a.cy = b.cy = 100;
  const std::string both =
      Read(dunsel_test::StorePicture(dunsel_test::DrawPicture({{&first, a}, {&second, b}}, frame), frame));
  EXPECT_TRUE(both == "FIRST" || both == "SECOND") << both;

  // Damaged data modules are corrected, and the figure shows it.
  DmMatrix spotted = first;
  for (int r = 7; r < 10; ++r)
    for (int c = 7; c < 10; ++c) spotted.dark[static_cast<size_t>(r) * spotted.cols + c] ^= 1;
  DmRun damaged(dunsel_test::RenderDataMatrix(spotted, Around(spotted, 6)));
  ASSERT_TRUE(damaged.go()) << damaged.error();
  EXPECT_EQ(damaged.text(), "FIRST");
  EXPECT_LT(damaged.number(u"Unused error correction"), 1.0);
  EXPECT_GT(damaged.number(u"Unused error correction"), 0.0);
  // Without its bottom leg there is no L.
  DmMatrix noLeg = first;
  for (int c = 0; c < noLeg.cols; ++c) noLeg.dark[static_cast<size_t>(noLeg.rows - 1) * noLeg.cols + c] = 0;
  EXPECT_EQ(Read(dunsel_test::RenderDataMatrix(noLeg, Around(noLeg, 6))), "<Data matrix not found>");

  // Cut by the frame's right edge.
  DmRender edge = Around(first, 6);
  edge.cx = edge.width - first.cols * 6 / 2 + 6;
  EXPECT_EQ(Read(dunsel_test::RenderDataMatrix(first, edge)), "<Data matrix not found>");
}

TEST(DataMatrixRun, OutputsDescribeTheSymbolRead) {
  struct Case {
    int version;
    double angle;
  };
  for (const Case c : {Case{8, 0}, Case{8, 90}, Case{8, 180}, Case{25, 0}, Case{25, 270}}) {
    const DmMatrix m = dunsel_test::ZintDataMatrix(kText, DmOptions{.size = c.version});
    const DmRender r = Around(m, 6, c.angle);
    DmRun run(dunsel_test::RenderDataMatrix(m, r));
    SCOPED_TRACE(std::to_string(m.rows) + "x" + std::to_string(m.cols) + " at " + std::to_string(c.angle));
    ASSERT_TRUE(run.go()) << run.error();
    EXPECT_EQ(run.text(), kText);
    EXPECT_DOUBLE_EQ(run.number(u"Unused error correction"), 1.0);
    EXPECT_NEAR(run.number(u"Symbol contrast"), (210 - 40) / 255.0, 0.05);
    // Measured along the clock tracks' outer edge: near 1, not exactly.
    EXPECT_NEAR(run.number(u"White module to black module width ratio"), 1.0, 0.35);
    const auto rect = run.ctx.rectangles(u"Output region");
    ASSERT_EQ(rect.size(), 1u);
    // Memory rows run upwards: the picture's centre is at (w/2, d/2) less
    // half a pixel.
    EXPECT_NEAR(rect[0].cx, r.width / 2.0 - 0.5, 1.0);
    EXPECT_NEAR(rect[0].cy, r.depth / 2.0 - 0.5, 1.0);
    // The sides lie on their last light samples outside the symbol.
    EXPECT_NEAR(rect[0].width, m.cols * 6.0, 2.0);
    EXPECT_NEAR(rect[0].height, m.rows * 6.0, 2.0);
    EXPECT_NEAR(std::remainder(rect[0].angle - c.angle, 360.0), 0.0, 1.0);
  }
}

TEST(DataMatrixRun, ModeAdmitsRectanglesOrSquaresOnly) {
  const DmMatrix square = dunsel_test::ZintDataMatrix(kText, DmOptions{.size = 4});
  const DmMatrix rectangle = dunsel_test::ZintDataMatrix(kText, DmOptions{.size = 25});
  struct Case {
    double mode;
    bool rectangleRead;
  };
  for (const Case c :
       {Case{0, true}, Case{1, false}, Case{1.7, false}, Case{2, true}, Case{-1, true}, Case{0.5, true}}) {
    for (const DmMatrix* m : {&square, &rectangle}) {
      DmRun run(dunsel_test::RenderDataMatrix(*m, Around(*m, 6)));
      run.ctx.setNumbers(u"Mode", {c.mode});
      const bool expected = m == &square || c.rectangleRead;
      EXPECT_EQ(run.go(), expected) << "mode " << c.mode << ", " << m->rows << "x" << m->cols;
    }
  }
}

TEST(DataMatrixRun, RegionAngleIsFoldedInTheHostsRecord) {
  const DmMatrix m = dunsel_test::ZintDataMatrix(kText, DmOptions{.size = 8});
  const DmRender r = Around(m, 6);
  struct Case {
    double angle;
    double folded;
    bool swapped;
  };
  const Case cases[] = {{100, 10, true}, {135, 135, false}, {350, 350, false}, {190, 10, false}, {-80, 10, true}};
  for (const Case& c : cases) {
    DmRun run(dunsel_test::RenderDataMatrix(m, r));
    run.ctx.setRegions(u"Examination region", {TRectangularRegion{r.width / 2.0, r.depth / 2.0, 220, 200, c.angle}});
    run.go();
    const auto region = run.ctx.rectangles(u"Examination region");
    ASSERT_EQ(region.size(), 1u);
    EXPECT_DOUBLE_EQ(region[0].angle, c.folded) << c.angle;
    EXPECT_EQ(region[0].width, c.swapped ? 200 : 220) << c.angle;
    EXPECT_EQ(region[0].height, c.swapped ? 220 : 200) << c.angle;
  }
  // The folded region is the one scanned: a turned region over the symbol
  // still reads it.
  DmRun run(dunsel_test::RenderDataMatrix(m, r));
  run.ctx.setRegions(u"Examination region", {TRectangularRegion{r.width / 2.0, r.depth / 2.0, 230, 230, 180}});
  EXPECT_TRUE(run.go()) << run.error();
}

// A region that holds the whole frame, however far past it and however
// turned, is searched as the frame: it reads the frame's symbol at about the
// frame's cost. (Its lines spread over the region once missed the frame.)
TEST(DataMatrixRun, RegionsHoldingTheFrameSearchTheFrame) {
  const DmMatrix m = dunsel_test::ZintDataMatrix(kText, DmOptions{.size = 8});
  const DmRender r = Around(m, 6);
  const double cx = r.width / 2.0, cy = r.depth / 2.0;
  for (const double side : {1.5 * r.width, 5.0 * r.width, 1e7, 3e9, 1e12}) {
    for (const double angle : {0.0, 30.0}) {
      SCOPED_TRACE(testing::Message() << side << " px at " << angle << " deg");
      DmRun run(dunsel_test::RenderDataMatrix(m, r));
      run.ctx.setRegions(u"Examination region", {TRectangularRegion{cx + 7, cy - 5, side, side, angle}});
      bool read = false;
      EXPECT_LT(test_cost::CpuSecondsOf([&] { read = run.go(); }), 60.0);
      EXPECT_TRUE(read) << run.error();
      EXPECT_EQ(run.text(), kText);
    }
  }
}

TEST(DataMatrixRun, FailuresAnswerFalseWithTheirTexts) {
  const DmMatrix m = dunsel_test::ZintDataMatrix(kText, DmOptions{.size = 8});
  const talvix::FrameBuffer good = dunsel_test::RenderDataMatrix(m, Around(m, 6));
  {
    Reader reader{"datamatrix"};
    talvix::RunContext ctx{Reader::Module(), reader.index()};
    EXPECT_EQ(Utf8(reader.run(ctx).error), "error: Cannot get source frame");
  }
  {
    talvix::FrameBuffer rgb = talvix::FrameBuffer::make(good.width(), good.depth(), 24);
    for (int y = 0; y < good.depth(); ++y)
      for (int x = 0; x < good.width(); ++x)
        for (int k = 0; k < 3; ++k) rgb.pixel(x, y)[k] = good.pixel(x, y)[0];
    DmRun run(rgb);
    EXPECT_FALSE(run.go());
    EXPECT_EQ(run.error(), "error: Input frame must have 8 or 32 bits per pixel");
  }
  {
    // Under 21 px across the horizontal lines: fewer than three lines, no
    // segment.
    DmRun run(good);
    run.ctx.setRegions(u"Examination region", {TRectangularRegion{good.width() / 2.0, good.depth() / 2.0, 220, 20, 0}});
    EXPECT_FALSE(run.go());
    EXPECT_EQ(run.error(), "Data matrix not found");
  }
  {
    talvix::FrameBuffer argb = talvix::FrameBuffer::make(good.width(), good.depth(), 32);
    for (int y = 0; y < good.depth(); ++y)
      for (int x = 0; x < good.width(); ++x)
        for (int k = 0; k < 3; ++k) argb.pixel(x, y)[k] = good.pixel(x, y)[0];
    EXPECT_EQ(Read(argb), kText);
  }
  {
    DmRun run(good);
    run.ctx.setUnnamed(u"Result string");
    EXPECT_TRUE(run.go()) << "an output without a name is skipped";
  }
  // An output whose storage is of another type cannot be had.
  const std::vector<talvix::ParamInfo> inputs = {{1, u"Input frame", u""},
                                                 {3, u"Examination region", u""},
                                                 {12, u"Negative", u""},
                                                 {12, u"Show results", u""},
                                                 {10, u"Mode", u""}};
  const std::vector<std::u16string> outputs = {u"Result string", u"Unused error correction", u"Symbol contrast",
                                               u"White module to black module width ratio", u"Output region"};
  const int types[] = {11, 10, 10, 10, 5};
  for (size_t k = 0; k < outputs.size(); ++k) {
    std::vector<talvix::ParamInfo> out;
    for (size_t j = 0; j < outputs.size(); ++j) out.push_back({j == k ? 12 : types[j], outputs[j], u""});
    talvix::RunContext ctx{inputs, out};
    ctx.setFrame(u"Input frame", good);
    talvix::Module& module = Reader::Module();
    const intptr_t handle = module.create(module.findMethod("datamatrix"));
    ctx.beginRun();
    const talvix::RunContext::ParamList in = ctx.inputList(), outList = ctx.outputList();
    std::u16string errBuf(256, u'\0');
    const bool ok = module.exports().RunMethod(handle, ctx.hostContext(), in.list, in.names, outList.list,
                                               outList.names, 255, errBuf.data());
    module.destroy(handle);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Utf8(errBuf.c_str()), k == 0 ? "error: There is no defined string for the result"
                                           : "error: Cannot get output parameter \"" + Utf8(outputs[k]) + "\"");
    if (k > 0) {
      const auto s = ctx.strings(u"Result string");
      ASSERT_EQ(s.size(), 1u);
      EXPECT_EQ(Utf8(s[0]), kText) << "earlier outputs stay written";
    }
  }
}

TEST(DataMatrixRun, DrawingByLevel) {
  const DmMatrix m = dunsel_test::ZintDataMatrix(kText, DmOptions{.size = 8});
  const talvix::FrameBuffer good = dunsel_test::RenderDataMatrix(m, Around(m, 6));
  struct Case {
    bool show;
    int level;
    int lines, strings;
  };
  for (const Case c : {Case{false, 2, 0, 0}, Case{true, 0, 4, 0}, Case{true, 1, 4, 1}, Case{true, 2, 4, 2}}) {
    DmRun run(good);
    run.ctx.setFlags(u"Show results", {c.show});
    run.ctx.inspection().setDrawingLevel(c.level);
    ASSERT_TRUE(run.go());
    int lines = 0, strings = 0;
    std::vector<std::string> texts;
    for (const talvix::DrawCall& d : run.ctx.drawList()) {
      lines += d.fn == "DrawLine";
      if (d.fn == "DrawString") {
        ++strings;
        texts.push_back(Utf8(d.text));
      }
    }
    EXPECT_EQ(lines, c.lines) << c.show << " " << c.level;
    EXPECT_EQ(strings, c.strings) << c.show << " " << c.level;
    if (strings >= 1) {
      EXPECT_EQ(texts[0], "(24,24)");
    }
    if (strings >= 2) {
      EXPECT_EQ(texts[1], kText);
    }
  }
}

}  // namespace
