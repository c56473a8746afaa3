// PNG files written from a frame a piece of a row at a time: each piece is
// turned into file order, filtered and handed to zlib, so that writing takes
// a few small buffers whatever the picture's size (a frame of 2^27 x 1 is
// one row of half a gigabyte) and the frame stays the only full-size copy.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "image_io.h"

namespace modhost {
namespace {

constexpr int kPiecePixels = 4096;
constexpr size_t kChunkBytes = 1 << 16;  // compressed bytes per IDAT chunk
constexpr int kFilters = 5;              // none, sub, up, average, Paeth

void BigEndian(uint32_t v, uint8_t* out) {
  out[0] = static_cast<uint8_t>(v >> 24);
  out[1] = static_cast<uint8_t>(v >> 16);
  out[2] = static_cast<uint8_t>(v >> 8);
  out[3] = static_cast<uint8_t>(v);
}

class ChunkWriter {
 public:
  explicit ChunkWriter(FILE* file) : file_(file) {}
  bool ok() const { return ok_; }
  void raw(const void* data, size_t n) { ok_ = ok_ && std::fwrite(data, 1, n, file_) == n; }
  void chunk(const char* type, const uint8_t* data, size_t n) {
    uint8_t head[8];
    BigEndian(static_cast<uint32_t>(n), head);
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    if (n) crc = crc32(crc, data, static_cast<uInt>(n));
    uint8_t tail[4];
    BigEndian(static_cast<uint32_t>(crc), tail);
    raw(head, 8);
    if (n) raw(data, n);
    raw(tail, 4);
  }

 private:
  FILE* file_;
  bool ok_ = true;
};

uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// n bytes of a row filtered with filter f into out, from the row (x) and
// the row above (up); both start one pixel (bpp bytes) before the first
// byte, at the left neighbour.
void FilterPiece(int f, const uint8_t* x, const uint8_t* up, size_t n, int bpp, uint8_t* out) {
  const uint8_t* a = x;  // the left neighbour
  const uint8_t* c = up;
  x += bpp, up += bpp;
  switch (f) {
    case 0:
      std::copy(x, x + n, out);
      break;
    case 1:
      for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(x[i] - a[i]);
      break;
    case 2:
      for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(x[i] - up[i]);
      break;
    case 3:
      for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(x[i] - ((a[i] + up[i]) >> 1));
      break;
    default:
      for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(x[i] - Paeth(a[i], up[i], c[i]));
      break;
  }
}

// One file row's bytes, piece by piece, with the row above it for the
// filters that look up; pixel -1 of either row reads as zeros.
class RowPieces {
 public:
  RowPieces(const talvix::FrameBuffer& frame, bool keepAlpha)
      : frame_(frame),
        channels_(frame.bpp() / 8),
        alpha_(keepAlpha ? std::nullopt : std::optional<uint8_t>(255)),
        cur_((kPiecePixels + 1) * channels_),
        up_((kPiecePixels + 1) * channels_) {}

  // Loads pixels [x0, x1) of file row r (top-down) and the row above it.
  void load(int r, int x0, int x1) {
    const int d = frame_.depth();
    Convert(d - 1 - r, x0, x1, cur_.data());
    if (r > 0) {
      Convert(d - r, x0, x1, up_.data());
    } else {
      std::fill(up_.begin(), up_.end(), 0);
    }
  }
  int channels() const { return channels_; }
  // The loaded piece's n bytes filtered with f.
  void filter(int f, size_t n, uint8_t* out) const { FilterPiece(f, cur_.data(), up_.data(), n, channels_, out); }

 private:
  void Convert(int y, int x0, int x1, uint8_t* out) const {
    const uint8_t* row = frame_.row(y);
    if (x0 == 0) {
      std::fill(out, out + channels_, 0);
    } else {
      Pixel(row + static_cast<size_t>(x0 - 1) * channels_, out);
    }
    out += channels_;
    const uint8_t* src = row + static_cast<size_t>(x0) * channels_;
    for (int x = x0; x < x1; ++x, src += channels_, out += channels_) Pixel(src, out);
  }
  // A frame pixel (BGR(A)) in file order (RGB(A)).
  void Pixel(const uint8_t* s, uint8_t* d) const {
    if (channels_ == 1) {
      d[0] = s[0];
      return;
    }
    d[0] = s[2];
    d[1] = s[1];
    d[2] = s[0];
    if (channels_ == 4) d[3] = alpha_ ? *alpha_ : s[3];
  }

  const talvix::FrameBuffer& frame_;
  const int channels_;
  const std::optional<uint8_t> alpha_;
  std::vector<uint8_t> cur_, up_;
};

class Deflater {
 public:
  explicit Deflater(ChunkWriter& out) : out_(out), buffer_(kChunkBytes) { ready_ = deflateInit(&z_, 1) == Z_OK; }
  ~Deflater() {
    if (ready_) deflateEnd(&z_);
  }
  bool ready() const { return ready_; }
  // Compresses n bytes; full buffers go out as IDAT chunks. `finish` ends
  // the stream and writes what is left.
  void put(const uint8_t* data, size_t n, bool finish = false) {
    if (!ready_ || (n == 0 && !finish)) return;
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = static_cast<uInt>(n);
    for (;;) {
      z_.next_out = buffer_.data() + used_;
      z_.avail_out = static_cast<uInt>(buffer_.size() - used_);
      const int status = deflate(&z_, finish ? Z_FINISH : Z_NO_FLUSH);
      used_ = buffer_.size() - z_.avail_out;
      if (status == Z_STREAM_ERROR) {
        ready_ = false;
        return;
      }
      const bool done = finish ? status == Z_STREAM_END : z_.avail_in == 0;
      if (used_ == buffer_.size() || (done && finish && used_ > 0)) {
        out_.chunk("IDAT", buffer_.data(), used_);
        used_ = 0;
      }
      if (done) return;
    }
  }

 private:
  ChunkWriter& out_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  z_stream z_{};
  bool ready_ = false;
};

// The filter that leaves the bytes of the row's first piece smallest as
// signed values, the usual guess at what compresses best; trying every
// filter on the whole row took as long as compressing it.
int ChooseFilter(RowPieces& pieces, int r, int width, std::vector<uint8_t>& scratch) {
  std::array<uint64_t, kFilters> sums{};
  {
    const int x0 = 0, x1 = std::min(width, kPiecePixels);
    pieces.load(r, x0, x1);
    const size_t n = static_cast<size_t>(x1 - x0) * pieces.channels();
    for (int f = 0; f < kFilters; ++f) {
      pieces.filter(f, n, scratch.data());
      uint64_t sum = 0;
      for (size_t i = 0; i < n; ++i) sum += static_cast<uint8_t>(std::abs(static_cast<int8_t>(scratch[i])));
      sums[f] += sum;
    }
  }
  return static_cast<int>(std::min_element(sums.begin(), sums.end()) - sums.begin());
}

std::string WriteStream(const talvix::FrameBuffer& frame, FILE* file, bool keepAlpha, int forced) {
  const int w = frame.width(), d = frame.depth(), channels = frame.bpp() / 8;
  ChunkWriter out(file);
  out.raw("\x89PNG\r\n\x1a\n", 8);
  uint8_t header[13];
  BigEndian(static_cast<uint32_t>(w), header);
  BigEndian(static_cast<uint32_t>(d), header + 4);
  header[8] = 8;                                          // bits per sample
  header[9] = channels == 1 ? 0 : channels == 3 ? 2 : 6;  // grey, RGB, RGBA
  header[10] = header[11] = header[12] = 0;               // deflate, adaptive filters, no interlace
  out.chunk("IHDR", header, sizeof header);

  Deflater deflater(out);
  if (!deflater.ready()) return "not enough memory for the picture";
  RowPieces pieces(frame, keepAlpha);
  std::vector<uint8_t> piece(static_cast<size_t>(kPiecePixels) * channels);
  for (int r = 0; r < d && out.ok(); ++r) {
    const uint8_t filter = static_cast<uint8_t>(forced >= 0 ? forced : ChooseFilter(pieces, r, w, piece));
    deflater.put(&filter, 1);
    for (int x0 = 0; x0 < w; x0 += kPiecePixels) {
      const int x1 = std::min(w, x0 + kPiecePixels);
      pieces.load(r, x0, x1);
      const size_t n = static_cast<size_t>(x1 - x0) * channels;
      pieces.filter(filter, n, piece.data());
      deflater.put(piece.data(), n);
    }
  }
  deflater.put(nullptr, 0, true);
  if (!deflater.ready()) return "the compressor failed";
  out.chunk("IEND", nullptr, 0);
  return out.ok() ? std::string() : std::string(std::strerror(errno));
}

}  // namespace

std::string WritePng(const talvix::FrameBuffer& frame, const std::string& path, bool keepAlpha, int filter) {
  if (frame.empty()) return "the frame has no pixels";
  const int bpp = frame.bpp();
  if (bpp != 8 && bpp != 24 && bpp != 32) return "a frame of " + std::to_string(bpp) + " bits per pixel";
  if (std::string problem = PngSizeProblem(frame.width(), frame.depth(), bpp / 8); !problem.empty()) return problem;
  errno = 0;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return "cannot write \"" + path + "\": " + std::strerror(errno);
  if (filter < -1 || filter >= kFilters) return "no PNG filter " + std::to_string(filter);
  std::string problem = WriteStream(frame, file.get(), keepAlpha, filter);
  if (problem.empty() && std::fclose(file.release()) != 0) problem = std::strerror(errno);
  if (problem.empty()) return {};
  file.reset();
  std::remove(path.c_str());
  return "cannot write \"" + path + "\": " + problem;
}

}  // namespace modhost
