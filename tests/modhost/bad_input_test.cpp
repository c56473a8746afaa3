// modhost under bad input: cut and damaged pictures of every format, netpbm's
// rules, the cause each refusal names, frames too large to write, the overlay
// only when something was drawn, what the written alpha shows, and inputs
// left off the command line.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image_io.h"
#include "modhost_cli.h"

namespace modhost_test {
namespace {

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8;
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A BITMAPFILEHEADER and BITMAPINFOHEADER (and `palette` entries) without the
// pixels they announce.
std::vector<uint8_t> BmpHeader(int w, int h, int bits, int palette) {
  const uint32_t offset = 54 + 4 * palette;
  std::vector<uint8_t> b(offset, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, offset + static_cast<uint32_t>(((w * bits + 31) / 32) * 4 * h));
  Put32(b, 10, offset);
  Put32(b, 14, 40);
  Put32(b, 18, w);
  Put32(b, 22, h);
  Put16(b, 26, 1);
  Put16(b, 28, bits);
  Put32(b, 46, palette);
  return b;
}

std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, size_t keep = SIZE_MAX) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(std::min(keep, bytes.size())));
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Pixels no compression shrinks: a file cut at a share of its bytes holds
// about that share of its rows.
Picture Noise(int w, int h, int channels) {
  Picture p{w, h, channels, {}};
  uint32_t state = 12345;
  for (int i = 0; i < w * h * channels; ++i) {
    state = state * 1664525u + 1013904223u;
    p.bytes.push_back(static_cast<uint8_t>(state >> 24));
  }
  return p;
}

std::vector<uint8_t> Netpbm(const std::string& header, const Picture& p) {
  std::vector<uint8_t> b = Text(header);
  b.insert(b.end(), p.bytes.begin(), p.bytes.end());
  return b;
}

// "truncated picture: the file ends after N % of its pixel data": N, or -1.
int PercentRead(const std::string& error) {
  const std::string lead = "truncated picture: the file ends after ";
  if (error.rfind(lead, 0) != 0 || error.find(" % of its pixel data") == std::string::npos) return -1;
  return std::stoi(error.substr(lead.size()));
}

// Every format cut at 60 % of its bytes is refused with how far it goes (a
// progressive JPEG by its scan), read whole it is read; through the host,
// --partial reads the cut file with a warning in the report.
TEST(ModhostBadInput, CutPicturesAreRefusedWithHowFarTheyGo) {
  TempDir dir;
  const Picture colour = Noise(64, 48, 3), grey = Noise(64, 48, 1);
  WritePng(colour, dir / "noise.png");
  ASSERT_TRUE(stbi_write_jpg((dir / "noise.jpg").c_str(), 64, 48, 3, colour.bytes.data(), 95));
  ASSERT_TRUE(stbi_write_bmp((dir / "noise.bmp").c_str(), 64, 48, 3, colour.bytes.data()));
  WriteBytes(dir / "noise.ppm", Netpbm("P6\n64 48\n255\n", colour));
  std::string plain = "P2 64 48 255\n";
  for (uint8_t v : grey.bytes) plain += std::to_string(v) + (plain.size() % 70 ? " " : "\n");
  WriteBytes(dir / "noise.pgm", Text(plain));
  const std::string progressive = VISION_SOURCE_DIR "/fuzz/corpus/picture/progressive.jpg";
  for (const std::string& file :
       {dir / "noise.png", dir / "noise.jpg", dir / "noise.bmp", dir / "noise.ppm", dir / "noise.pgm", progressive}) {
    SCOPED_TRACE(file);
    std::string error;
    EXPECT_FALSE(modhost::ReadImage(file, 0, &error).empty()) << error;
    const std::vector<uint8_t> bytes = FileBytes(file);
    const std::string cut = dir / ("cut" + fs::path(file).extension().string());
    WriteBytes(cut, bytes, bytes.size() * 6 / 10);
    EXPECT_TRUE(modhost::ReadImage(cut, 0, &error).empty());
    if (file == progressive) {
      EXPECT_EQ(error.rfind("truncated picture: the file ends in scan ", 0), 0u) << error;
      continue;
    }
    const int percent = PercentRead(error);
    EXPECT_GE(percent, 40) << error;
    EXPECT_LE(percent, 62) << error;
    std::string warning;
    EXPECT_FALSE(modhost::ReadImage(cut, 0, &error, {.partial = true}, &warning).empty()) << error;
    EXPECT_EQ(PercentRead(warning), percent) << warning;
  }
  const std::vector<uint8_t> jpeg = FileBytes(dir / "noise.jpg");
  WriteBytes(dir / "cut.jpg", jpeg, jpeg.size() / 2);
  Result r = RunModhost({"run", "ilvant", "copy_frame", "Input frame=" + (dir / "cut.jpg")}, dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cut.jpg\": truncated picture: the file ends after "), std::string::npos) << r.err;
  r = RunModhost({"run", "ilvant", "copy_frame", "Input frame=" + (dir / "cut.jpg"), "--partial"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json warnings = r.json()["hostWarnings"];
  ASSERT_EQ(warnings.size(), 1u) << warnings;
  EXPECT_NE(warnings[0].get<std::string>().find("read in part: truncated picture: the file ends after "),
            std::string::npos)
      << warnings;
  EXPECT_EQ(r.json()["warnings"], nlohmann::json::array());
}

// PBM, PGM and PPM by netpbm's rules: header numbers between white space and
// comments, a maximum value of 1 to 65535, samples scaled by it (16-bit ones
// most significant byte first), nothing above it; each case's top line.
TEST(ModhostBadInput, NetpbmHeadersAndSamplesFollowItsRules) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<uint8_t> top;  // frame bytes of the top line; empty: refused
    const char* error = "";
  };
  const std::string fifties(16, '2');
  const Case cases[] = {
      {"maximum value no number", "P5 4 4 abc\n" + fifties, {}, "damaged picture: its maximum value is not a decimal"},
      {"twelve bits", std::string("P5 2 1 4095\n\x07\xD0\x0F\xFF", 16), {125, 255}},
      {"sixteen bits", std::string("P5 2 1 65535\n\x80\x00\x00\xFF", 17), {128, 1}},
      {"maximum value 0",
       std::string("P5 1 1 0\n\0", 10),
       {},
       "its maximum value is not a decimal number from 1 to 65535"},
      {"maximum value too large", "P5 1 1 65536\n\x01\x01", {}, "its maximum value is not"},
      {"sample above the maximum",
       "P5 2 1 100\n\x32\x65",
       {},
       "damaged picture: a sample of 101 is above its maximum value 100"},
      {"plain grey with comments", "P2 # a comment\n3 1\n# another\n10\n0 5 10", {0, 128, 255}},
      {"plain colour", "P3 1 1 255 10 20 30", {30, 20, 10, 255}},
      {"plain bits", "P1\n3 1\n101", {0, 255, 0}},
      {"raw bits", "P4 3 1\n\xA0", {0, 255, 0}},
      {"width past int", "P5 99999999999 1 255\n\x01", {}, "its width is not a decimal number from 1 to 2147483647"},
      {"cut in the header", "P5 1 1 255", {}, "truncated picture: the file ends inside its header"},
      {"cut in the samples",
       "P6 2 1 255\n\x01\x02\x03",
       {},
       "truncated picture: the file ends after 0 % of its pixel data"},
      {"no white space after the header", "P5 1 1 255x", {}, "not followed by white space"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir / "p.pnm", Text(c.bytes));
    std::string error;
    const talvix::FrameBuffer f = modhost::ReadImage(dir / "p.pnm", 0, &error);
    if (c.top.empty()) {
      EXPECT_TRUE(f.empty());
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    ASSERT_FALSE(f.empty()) << error;
    const uint8_t* row = f.row(f.depth() - 1);
    EXPECT_EQ(std::vector<uint8_t>(row, row + c.top.size()), c.top);
  }
}

// A damaged file is refused with what its decoder found; --partial reads
// what the decoder makes of it, with a warning.
TEST(ModhostBadInput, DamagedPicturesAreRefusedWithTheDecodersCause) {
  TempDir dir;
  const Picture colour = Noise(64, 48, 3);
  WritePng(colour, dir / "noise.png");
  ASSERT_TRUE(stbi_write_jpg((dir / "noise.jpg").c_str(), 64, 48, 3, colour.bytes.data(), 95));
  // A Huffman table whose sixteen counts claim more than the 256 codes a
  // table holds.
  std::vector<uint8_t> huffman = {0xFF, 0xD8, 0xFF, 0xC4, 0x01, 0x3F, 0x10, 255, 45};
  huffman.resize(huffman.size() + 14 + 300, 1);
  huffman.insert(huffman.end(), {0xFF, 0xD9});
  // A PNG whose compressed pixel data fails its check; a JPEG with bytes of
  // its coded data made a marker.
  std::vector<uint8_t> png = FileBytes(dir / "noise.png"), jpeg = FileBytes(dir / "noise.jpg");
  png[png.size() - 20] ^= 0x55;
  jpeg[jpeg.size() / 2] = 0xFF;
  jpeg[jpeg.size() / 2 + 1] = 0xD5;
  std::vector<uint8_t> bmp = BmpHeader(4608, 6144, 8, 0);
  Put32(bmp, 30, 0xCC000000u);  // a negative compression word reads as uncompressed rows
  const struct {
    const char* file;
    std::vector<uint8_t> bytes;
    const char* error;
    bool partial;  // read with --partial
  } cases[] = {
      {"huffman.jpg", huffman, "damaged picture: Bogus Huffman table definition", false},
      {"check.png", png, "damaged picture: IDAT: incorrect data check", true},
      {"marker.jpg", jpeg, "damaged picture: Corrupt JPEG data", true},
      {"negative.bmp", bmp, "truncated picture: the file ends before its pixel data", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    WriteBytes(dir / c.file, c.bytes);
    std::string error, warning;
    EXPECT_TRUE(modhost::ReadImage(dir / c.file, 0, &error).empty());
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    const bool read = !modhost::ReadImage(dir / c.file, 0, &error, {.partial = true}, &warning).empty();
    EXPECT_EQ(read, c.partial) << error;
    if (read) {
      EXPECT_EQ(warning.rfind(c.error, 0), 0u) << warning;
    }
  }
}

// Each refusal of a value says what is wrong with it, in one line.
TEST(ModhostBadInput, EveryRefusalNamesItsCause) {
  TempDir dir;
  WritePng(Noise(4, 3, 1), dir / "small.png");
  WriteBytes(dir / "empty.png", {});
  // An uncompressed grey TGA header of 4096 x 4096: a format without a
  // signature, which the host does not read.
  WriteBytes(dir / "header.tga", {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0x00, 0x10, 8, 0});
  const struct {
    std::string value;
    std::string cause;
  } cases[] = {
      {"Input frame=" + (dir / "none.png"), "\": there is no such file"},
      {"Input frame=" + (dir / "small.png") + "/x", "\": cannot open the file: Not a directory"},
      {"Input frame=" + dir.path().string(), "\": it is a directory"},
      {"Input frame=" + (dir / "empty.png"), "\": not a picture: the file is empty"},
      {"Input frame=" + (dir / "header.tga"), "\": not a picture: it does not start as a PNG, JPEG, BMP or"},
      {"Input frame=" + (dir / "small.png") + ":16", "\":16\" is not a depth (the depths are :8, :24 and :32)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const Result r = RunModhost({"run", "ilvant", "copy_frame", c.value}, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.cause), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  const Result r = RunModhost({"run", "ilvant", "copy_frame", "Input frame=" + (dir / "small.png") + ":8"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
}

// A few bytes whose header claims a picture past the pixel limit are refused
// by their claim, at once, before anything is decoded.
TEST(ModhostBadInput, PicturesClaimingTooManyPixelsAreRefused) {
  // JPEG: start of image, then a baseline frame header of 20000 x 20000 grey.
  std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0x4E, 0x20, 0x4E, 0x20, 1, 1, 0x11, 0};
  jpeg.resize(7500, 0);
  // PNG: the signature, an IHDR of 30000 x 20000 grey, and an empty IDAT.
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0,    0,    0,   13,  'I', 'H',
                              'D',  'R', 0,   0,   0x75, 0x30, 0,    0,    0x4E, 0x20, 8,   0,   0,   0,
                              0,    0,   0,   0,   0,    0,    0,    0,    0,    'I',  'D', 'A', 'T'};
  struct Case {
    const char* file;
    std::vector<uint8_t> bytes;
    const char* claim;
  };
  const Case cases[] = {{"claims.jpg", jpeg, "20000 x 20000"},
                        {"claims.png", png, "30000 x 20000"},
                        {"claims.pgm", Text("P5 40000 30000 255\n"), "40000 x 30000"}};
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    {
      std::ofstream f(dir / c.file, std::ios::binary);
      f.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    }
    const auto start = std::chrono::steady_clock::now();
    Result r = RunModhost({"run", "ilvant", "copy_frame", "Input frame=" + (dir / c.file)}, dir);
    // A child process: a wall bound, wide enough for a loaded machine (a
    // quiet refusal takes milliseconds; reading the claimed pixels, minutes).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::string("claims ") + c.claim + " pixels"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("268435456"), std::string::npos) << r.err;
  }
  struct Size {
    int64_t w, d;
    bool readable;
  };
  for (const Size s : {Size{16384, 16384, true}, Size{16385, 16384, false}, Size{1, 268435456, true},
                       Size{2, 134217729, false}, Size{20000, 20000, false}, Size{1, 1, true}}) {
    EXPECT_EQ(modhost::PixelCountProblem(s.w, s.d).empty(), s.readable) << s.w << " x " << s.d;
  }
}

// A few bytes claiming a frame within the pixel limit but holding far less
// than its pixels take are refused before the frame is made, by a bound
// each format sets: a bit a JPEG block, deflate's largest ratio for a PNG,
// a PNM's row size.
TEST(ModhostBadInput, FilesTooShortForTheirClaimAreRefusedBeforeTheirFrameIsMade) {
  // JPEG: start of image, a baseline frame header of 16384 x 16384 grey and
  // the start of its scan.
  std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0x40, 0, 0x40, 0,    1, 1,
                               0x11, 0,    0xFF, 0xDA, 0, 8,  1, 1,    0, 0,    0x3F, 0};
  jpeg.resize(600, 0);
  // PNG: the signature, an IHDR of 16000 x 16000 grey (its CRC right) and the
  // start of a pixel data chunk.
  std::vector<uint8_t> png = {0x89, 'P',  'N',  'G',  '\r', '\n', 0x1A, '\n', 0,    0,    0,   13,  'I', 'H',
                              'D',  'R',  0,    0,    0x3E, 0x80, 0,    0,    0x3E, 0x80, 8,   0,   0,   0,
                              0,    0x64, 0x15, 0x80, 0x02, 0,    0,    0,    16,   'I',  'D', 'A', 'T'};
  png.resize(png.size() + 16, 0);
  const struct {
    const char* file;
    std::vector<uint8_t> bytes;
    const char* error;
  } cases[] = {
      {"short.jpg", jpeg,
       "truncated picture: the file holds 600 bytes, fewer than the 524288 that its pixel data takes"},
      {"short.png", png, "truncated picture: the file holds 57 bytes, fewer than the 248077 that its pixel data takes"},
      {"short.pgm", Text("P5 16384 16384 255\n"), "truncated picture: the file ends after 0 % of its pixel data"},
      {"short.pbm", Text("P1 16384 16384 0 1"), "truncated picture: the file holds 18 bytes, fewer than the"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    WriteBytes(dir / c.file, c.bytes);
    std::string error;
    EXPECT_TRUE(modhost::ReadImage(dir / c.file, 0, &error).empty());
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

TEST(ModhostBadInput, PngSizeLimits) {
  struct Case {
    int64_t w, d;
    int channels;
    bool writable;
  };
  const Case cases[] = {
      {46340, 46340, 1, true},
      {4, 536870900, 1, true},
      {23200, 23200, 4, true},          // the overlay of a 23200 x 23200 grey frame
      {int64_t{1} << 31, 1, 1, false},  // wider than a PNG file's 31 bits
      {1, 1, 4, true},
      {0, 5, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.d) + "x" + std::to_string(c.channels));
    EXPECT_EQ(modhost::PngSizeProblem(c.w, c.d, c.channels).empty(), c.writable);
  }
}

TEST(ModhostBadInput, FrameThatCannotBeWrittenStaysInThePrintedReport) {
  TempDir dir;
  fs::create_directories(dir.path() / "out" / "Output_frame.png");  // a directory where the file should go
  Result r = RunModhost(
      {"run", "ilvant", "copy_frame", "Input frame=" + kSamples + "/scene_grey.png", "--out", dir / "out"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  const auto frame = r.json()["outputs"]["Output frame"];
  EXPECT_TRUE(frame["path"].is_null());
  EXPECT_NE(frame["writeError"].get<std::string>().find("Output_frame.png"), std::string::npos);
}

TEST(ModhostBadInput, OverlayOnlyWhenSomethingWasDrawn) {
  TempDir dir;
  Result plain = RunModhost(
      {"run", "ilvant", "copy_frame", "Input frame=" + kSamples + "/scene_grey.png", "--out", dir / "plain"}, dir);
  EXPECT_EQ(plain.status, 0);
  EXPECT_TRUE(plain.json()["overlay"].is_null());
  EXPECT_FALSE(fs::exists(dir.path() / "plain" / "overlay.png"));

  Result drawn = RunModhost({"run", "ilvant", "region_pixel_count", "Input frame=" + kSamples + "/scene_grey.png",
                             "Input region=160,120,100,80,30", "Show results=true", "--out", dir / "drawn"},
                            dir);
  EXPECT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_TRUE(fs::exists(dir.path() / "drawn" / "overlay.png"));
}

// Alpha of a written 32-bit output: opaque as the host shows it, or the
// frame's own with --keep-alpha (where paste_mask puts its mask).
TEST(ModhostBadInput, WrittenAlpha) {
  TempDir dir;
  const std::string colour = "Input frame=" + kSamples + "/scene_colour.png";
  const std::string grey = kSamples + "/scene_grey.png";
  struct Case {
    std::vector<std::string> args;
    bool keep;
    int alpha;  // -1: the mask's grey
  };
  const Case cases[] = {
      {{"resize", colour, "New width=100", "Type of interpolation=1"}, false, 255},
      {{"resize", colour, "New width=100", "Type of interpolation=1"}, true, 0},
      {{"paste_mask", colour, "Mask frame=" + grey}, true, -1},
  };
  const Picture mask = ReadPng(grey);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.args[0] + (c.keep ? " keeping alpha" : ""));
    const std::string out = dir / ("out" + std::to_string(i));
    std::vector<std::string> args = {"run", "ilvant"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--out", out});
    if (c.keep) args.push_back("--keep-alpha");
    Result r = RunModhost(args, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture p = ReadPng(out + "/Output_frame.png");
    ASSERT_EQ(p.channels, 4);
    for (int y = 0; y < p.height; y += 7) {
      for (int x = 0; x < p.width; x += 5) {
        ASSERT_EQ(p.at(x, y)[3], c.alpha < 0 ? mask.at(x, y)[0] : c.alpha) << x << "," << y;
      }
    }
  }
}

// An input left off the command line without a listed default reaches the
// method unconnected: the user palette's colours alone are spread evenly.
TEST(ModhostBadInput, InputsNotGivenAreUnconnected) {
  TempDir dir;
  Result r = RunModhost({"run", "ilvant", "false_color", "Input frame=" + kSamples + "/scene_grey.png",
                         "Predefined palette=0", "Border color=1,0,0", "Border color=0,1,0", "Border color=0,0,1"},
                        dir);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.json()["error"], "");
}

}  // namespace
}  // namespace modhost_test
