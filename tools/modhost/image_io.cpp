#include "image_io.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <optional>
#include <vector>

#include "jpeg_read.h"

namespace modhost {
namespace {

struct StbFree {
  void operator()(unsigned char* p) const { stbi_image_free(p); }
};

// A row of grey, RGB or RGBA pixels with red and blue swapped (file order <->
// frame order); alpha written as `alpha` when given, else copied.
void SwapRedBlue(const uint8_t* src, int width, int channels, uint8_t* dst, std::optional<uint8_t> alpha) {
  if (channels == 1) {
    std::copy(src, src + width, dst);
    return;
  }
  for (int x = 0; x < width; ++x, src += channels, dst += channels) {
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
    if (channels == 4) dst[3] = alpha ? *alpha : src[3];
  }
}

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

std::string Shortfall(uintmax_t needed, uintmax_t fileSize) {
  return "the file holds " + std::to_string(fileSize) + " bytes but its header declares " + std::to_string(needed);
}

// BITMAPFILEHEADER (14 bytes) then the info header; only uncompressed and
// bit-field pictures have a size the header fixes.
std::string BmpTruncation(const uint8_t* h, size_t n, uintmax_t fileSize) {
  if (n < 34) return "the file is too short for a bitmap header";
  const uint32_t offset = Le32(h + 10);
  const int64_t width = static_cast<int32_t>(Le32(h + 18));
  const int64_t height = static_cast<int32_t>(Le32(h + 22));
  const uint16_t bits = Le16(h + 28);
  // The decoder refuses RLE (1, 2) and embedded pictures (4 and up) and reads
  // any other value, a negative one too, as uncompressed rows.
  const int32_t compression = static_cast<int32_t>(Le32(h + 30));
  if (compression == 1 || compression == 2 || compression >= 4) return {};
  if (width <= 0 || height == 0 || bits == 0) return {};
  const uintmax_t stride = ((static_cast<uintmax_t>(width) * bits + 31) / 32) * 4;
  const uintmax_t needed = offset + stride * static_cast<uintmax_t>(height < 0 ? -height : height);
  return needed > fileSize ? Shortfall(needed, fileSize) : std::string();
}

// "P5"/"P6", then width, height and maximum value separated by white space and
// comments, then one white-space byte before the pixels.
std::string PnmTruncation(const uint8_t* h, size_t n, uintmax_t fileSize) {
  size_t i = 2;
  uintmax_t fields[3] = {};
  for (uintmax_t& field : fields) {
    for (;;) {
      while (i < n && std::strchr(" \t\r\n\v\f", h[i]) && h[i]) ++i;
      if (i < n && h[i] == '#') {
        // A comment ends at either line break, as the decoder reads it.
        while (i < n && h[i] != '\n' && h[i] != '\r') ++i;
        continue;
      }
      break;
    }
    // Only the first bytes are at hand: a header running past them is not
    // judged by guesses.
    if (i >= n && n < fileSize) return "its header runs past its first " + std::to_string(n) + " bytes";
    if (i >= n || h[i] < '0' || h[i] > '9') {
      // A width or height that is no number reads as 0, which the pixel
      // count refuses; a maximum value that is none reads as 0 too, and the
      // pixels follow the byte after it.
      if (&field != &fields[2]) return {};
      break;
    }
    while (i < n && h[i] >= '0' && h[i] <= '9') {
      field = field * 10 + (h[i++] - '0');
      // The decoder counts in an int, and would overflow.
      if (field > INT_MAX) return "its header holds a number above " + std::to_string(INT_MAX);
    }
  }
  ++i;  // the single white-space byte
  const uintmax_t channels = h[1] == '6' ? 3 : 1, bytes = fields[2] > 255 ? 2 : 1;
  const uintmax_t w = fields[0], d = fields[1];
  if (w == 0 || d == 0) return {};
  if (w > UINTMAX_MAX / d / channels / bytes) return Shortfall(UINTMAX_MAX, fileSize);
  const uintmax_t needed = i + w * d * channels * bytes;
  return needed > fileSize ? Shortfall(needed, fileSize) : std::string();
}

uint32_t Be32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// PNG: the 8-byte signature, then chunks (length, type, data, CRC) up to IEND.
// The decoder would take the bytes missing from a cut file for a chunk of an
// unknown type; the chunk walk tells that the file ends early. Each chunk
// takes at least 12 bytes, so the walk is bounded by the file's size.
std::string PngTruncation(std::istream& file, uintmax_t fileSize) {
  if (fileSize < 8) return "the file holds " + std::to_string(fileSize) + " bytes, fewer than a PNG signature";
  uintmax_t at = 8;
  while (at + 8 <= fileSize) {
    uint8_t h[8];
    file.clear();
    file.seekg(static_cast<std::streamoff>(at));
    if (!file.read(reinterpret_cast<char*>(h), sizeof h)) return {};
    const uintmax_t end = at + 12 + Be32(h);
    const std::string type(reinterpret_cast<const char*>(h + 4), 4);
    if (end > fileSize) {
      return "the file holds " + std::to_string(fileSize) + " bytes but its chunk at byte " + std::to_string(at) +
             " ends at byte " + std::to_string(end);
    }
    if (type == "IEND") return {};
    at = end;
  }
  return "the file holds " + std::to_string(fileSize) + " bytes and ends before its IEND chunk";
}

// What the walk of a JPEG's segments tells before decoding: a Huffman table
// the decoder would lay out past its arrays, and the fewest bytes the
// entropy-coded data of its frame can take.
struct JpegWalk {
  std::string problem;
  uintmax_t leastBytes = 0;
};

// Every component of a whole picture is coded, each of its 8 x 8 blocks with
// at least one bit (a Huffman code is never shorter): a file below that for
// its largest component is cut, however the decoder fills what is missing.
uintmax_t JpegLeastBytes(const std::vector<int>& sampling, int width, int height) {
  int hMax = 1, vMax = 1;
  for (int s : sampling) {
    hMax = std::max(hMax, s >> 4);
    vMax = std::max(vMax, s & 15);
  }
  uintmax_t blocks = 0;
  for (int s : sampling) {
    const uintmax_t w = (static_cast<uintmax_t>(width) * std::max(s >> 4, 1) + hMax - 1) / hMax;
    const uintmax_t h = (static_cast<uintmax_t>(height) * std::max(s & 15, 1) + vMax - 1) / vMax;
    blocks = std::max(blocks, ((w + 7) / 8) * ((h + 7) / 8));
  }
  return blocks / 8;
}

// The decoder lays out the code lengths of a JPEG Huffman table in 257
// entries, and its symbols in 256, without checking the sixteen counts: a
// table claiming more codes writes past both. The walk follows the file's
// segments as the decoder does (entropy-coded data up to the next marker),
// reading each table of each DHT segment and the frame header; bounded by the
// file's size.
JpegWalk WalkJpeg(std::istream& file) {
  JpegWalk walk;
  file.clear();
  file.seekg(0);
  // The decoder takes fill bytes before a marker, the start of image too.
  if (file.get() != 0xFF) return walk;
  int start = file.get();
  while (start == 0xFF) start = file.get();
  if (start != 0xD8) return walk;
  for (;;) {
    int c = file.get();
    if (c < 0) return walk;
    if (c != 0xFF) continue;
    int marker = file.get();
    while (marker == 0xFF) marker = file.get();
    if (marker < 0 || marker == 0xD9) return walk;
    // Stuffed zero, TEM, restart markers and SOI stand alone.
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    const int hi = file.get(), lo = file.get();
    if (lo < 0) return walk;
    int left = (hi << 8 | lo) - 2;
    // Baseline, extended and progressive frames: precision, height, width,
    // then each component's id, sampling factors and table.
    if ((marker == 0xC0 || marker == 0xC1 || marker == 0xC2) && walk.leastBytes == 0 && left >= 6) {
      uint8_t h[6];
      if (!file.read(reinterpret_cast<char*>(h), 6)) return walk;
      left -= 6;
      std::vector<int> sampling;
      for (int i = 0; i < h[5] && left >= 3; ++i, left -= 3) {
        uint8_t comp[3];
        if (!file.read(reinterpret_cast<char*>(comp), 3)) return walk;
        sampling.push_back(comp[1]);
      }
      walk.leastBytes = JpegLeastBytes(sampling, h[3] << 8 | h[4], h[1] << 8 | h[2]);
    }
    if (marker != 0xC4) {
      if (left > 0) file.seekg(left, std::ios::cur);
      if (!file) return walk;
      continue;
    }
    while (left > 0) {
      const std::streamoff at = file.tellg();
      file.get();  // class and destination
      // The decoder reads zeros past the end of the file.
      int codes = 0;
      for (int i = 0; i < 16; ++i) codes += std::max(file.get(), 0);
      if (codes > 256) {
        walk.problem = "its Huffman table at byte " + std::to_string(at) + " claims " + std::to_string(codes) +
                       " codes, more than the 256 a table holds";
        return walk;
      }
      if (!file) return walk;
      file.seekg(codes, std::ios::cur);
      if (!file) return walk;
      left -= 17 + codes;
    }
  }
}

}  // namespace

std::string TruncationProblem(const uint8_t* head, size_t headLen, uintmax_t fileSize) {
  if (headLen >= 2 && head[0] == 'B' && head[1] == 'M') return BmpTruncation(head, headLen, fileSize);
  if (headLen >= 2 && head[0] == 'P' && (head[1] == '5' || head[1] == '6')) {
    return PnmTruncation(head, headLen, fileSize);
  }
  return {};
}

std::string PixelCountProblem(int64_t w, int64_t d) {
  if (w > 0 && d > 0 && w <= kMaxPicturePixels / d) return {};
  return "its header claims " + std::to_string(w) + " x " + std::to_string(d) + " pixels, more than the " +
         std::to_string(kMaxPicturePixels) + " (2^28) that a picture may have here";
}

std::string PngSizeProblem(int64_t w, int64_t d, int channels) {
  if (w <= 0 || d <= 0) return "the frame has no pixels";
  // The encoder keeps one filter byte per row plus the row's bytes, in an int.
  if ((w * channels + 1) > INT_MAX / d) {
    return "a " + std::to_string(w) + " x " + std::to_string(d) + " picture of " + std::to_string(channels * 8) +
           "-bit pixels is too large for a PNG file here";
  }
  return {};
}

talvix::FrameBuffer ReadImage(const std::string& path, int bpp, std::string* error) {
  std::error_code dirError;
  if (std::filesystem::is_directory(path, dirError)) {
    *error = "it is a directory";
    return {};
  }
  // A cut PNG or JPEG is told after a pixel claim its header can still make.
  std::string pngCut, jpegCut;
  bool pnm = false, jpeg = false;
  {
    std::ifstream file(path, std::ios::binary);
    uint8_t head[4096];
    file.read(reinterpret_cast<char*>(head), sizeof head);
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (file.gcount() > 0 && !ec) {
      const size_t headLen = static_cast<size_t>(file.gcount());
      pnm = headLen >= 2 && head[0] == 'P' && (head[1] == '5' || head[1] == '6');
      if (std::string problem = TruncationProblem(head, headLen, size); !problem.empty()) {
        *error = (problem.rfind("the file", 0) == 0 ? "truncated picture: " : "damaged picture: ") + problem;
        return {};
      }
      if (head[0] == 0xFF) {
        jpeg = true;
        const JpegWalk walk = WalkJpeg(file);
        if (!walk.problem.empty()) {
          *error = "damaged picture: " + walk.problem;
          return {};
        }
        // Said after the pixel claim, which the header may exceed as well.
        if (size < walk.leastBytes) {
          jpegCut = "truncated picture: the file holds " + std::to_string(size) + " bytes, fewer than the " +
                    std::to_string(walk.leastBytes) + " that the coded pixels of its frame take at least";
        }
      }
      // Four bytes of the signature are enough to know a PNG cut inside it.
      if (headLen >= 4 && std::memcmp(head, "\x89PNG\r\n\x1a\n", std::min<size_t>(headLen, 8)) == 0) {
        if (std::string problem = PngTruncation(file, size); !problem.empty()) pngCut = "truncated picture: " + problem;
      }
    }
  }
  // The decoder is given the whole file: reading a file itself, it tells
  // the format again from whatever its buffer holds after a failed try, so
  // a file of fill bytes could be taken for another format found past them,
  // one that the checks above, made from the file's first bytes, never saw.
  std::vector<uint8_t> bytes;
  {
    std::ifstream file(path, std::ios::binary);
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (!file || ec) {
      *error = "cannot read the file";
      return {};
    }
    if (size > static_cast<uintmax_t>(INT_MAX)) {
      *error = "the file holds " + std::to_string(size) + " bytes, more than the " + std::to_string(INT_MAX) +
               " a picture file may have here";
      return {};
    }
    bytes.resize(static_cast<size_t>(size));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<size_t>(file.gcount()));
  }
  const int byteCount = static_cast<int>(bytes.size());
  int w = 0, d = 0, fileChannels = 0;
  if (!stbi_info_from_memory(bytes.data(), byteCount, &w, &d, &fileChannels)) {
    *error = !pngCut.empty() ? pngCut : stbi_failure_reason() ? stbi_failure_reason() : "unknown image format";
    return {};
  }
  // The header is checked before anything is decoded: a damaged or hostile
  // file of a few bytes can claim more pixels than the machine holds.
  if (std::string problem = PixelCountProblem(w, d); !problem.empty()) {
    *error = problem;
    return {};
  }
  if (!pngCut.empty() || !jpegCut.empty()) {
    *error = !pngCut.empty() ? pngCut : jpegCut;
    return {};
  }
  if (bpp == 0) bpp = fileChannels <= 2 ? 8 : 32;  // grey with or without alpha is grey
  const int channels = bpp / 8;
  int n = 0;
  // The decoder keeps a 16-bit PGM/PPM's samples as the file's bytes, most
  // significant first, and then takes them for numbers of the other order,
  // and converts their channels as if they were bytes, past its buffer. Such
  // a picture is taken as it is stored, its samples' high bytes read here
  // and its channels converted as the decoder converts 8-bit pictures.
  std::vector<uint8_t> wide;
  const uint8_t* decoded = nullptr;
  std::unique_ptr<unsigned char, StbFree> pixels;
  if (pnm && stbi_is_16_bit_from_memory(bytes.data(), byteCount)) {
    std::unique_ptr<unsigned char, StbFree> samples(
        reinterpret_cast<unsigned char*>(stbi_load_16_from_memory(bytes.data(), byteCount, &w, &d, &n, 0)));
    if (samples) {
      const size_t count = static_cast<size_t>(w) * d * n;
      std::vector<uint8_t> high(count);
      for (size_t i = 0; i < count; ++i) high[i] = samples.get()[2 * i];
      if (n == channels) {
        wide = std::move(high);
      } else {
        wide.resize(static_cast<size_t>(w) * d * channels);
        ConvertSamples(high.data(), n, wide.data(), channels, static_cast<size_t>(w) * d);
      }
      decoded = wide.data();
    }
  } else if (jpeg) {
    std::string problem;
    wide = DecodeJpeg(bytes.data(), bytes.size(), channels, &w, &d, &problem);
    if (wide.empty()) {
      *error = problem;
      return {};
    }
    decoded = wide.data();
  } else {
    pixels.reset(stbi_load_from_memory(bytes.data(), byteCount, &w, &d, &n, channels));
    decoded = pixels.get();
  }
  if (!decoded) {
    *error = stbi_failure_reason() ? stbi_failure_reason() : "cannot decode the picture";
    return {};
  }
  talvix::FrameBuffer f = talvix::FrameBuffer::make(w, d, bpp);
  const size_t fileStride = static_cast<size_t>(w) * channels;
  for (int y = 0; y < d; ++y) {
    // File row 0 is the top line; frame row 0 the bottom one.
    SwapRedBlue(decoded + static_cast<size_t>(d - 1 - y) * fileStride, w, channels, f.row(y), uint8_t{255});
  }
  return f;
}

std::string WritePng(const talvix::FrameBuffer& frame, const std::string& path, bool keepAlpha) {
  if (frame.empty()) return "the frame has no pixels";
  const int bpp = frame.bpp();
  if (bpp != 8 && bpp != 24 && bpp != 32) return "a frame of " + std::to_string(bpp) + " bits per pixel";
  const int w = frame.width(), d = frame.depth(), channels = bpp / 8;
  if (std::string problem = PngSizeProblem(w, d, channels); !problem.empty()) return problem;
  const size_t fileStride = static_cast<size_t>(w) * channels;
  std::vector<uint8_t> pixels;
  try {
    pixels.resize(fileStride * d);
  } catch (const std::bad_alloc&) {
    return "not enough memory for the picture";
  }
  const std::optional<uint8_t> alpha = keepAlpha ? std::nullopt : std::optional<uint8_t>(255);
  for (int y = 0; y < d; ++y) {
    SwapRedBlue(frame.row(y), w, channels, pixels.data() + static_cast<size_t>(d - 1 - y) * fileStride, alpha);
  }
  if (!stbi_write_png(path.c_str(), w, d, channels, pixels.data(), static_cast<int>(fileStride))) {
    return "cannot write \"" + path + "\"";
  }
  return {};
}

}  // namespace modhost
