// PBM, PGM and PPM pictures, plain (P1-P3) and raw (P4-P6), by netpbm's
// rules: decimal header numbers between white space and comments, a maximum
// value of 1 to 65535, raw samples of two bytes (most significant first)
// above 255, and every sample scaled by the maximum value to 8 bits.
#include <climits>
#include <vector>

#include "decoders.h"
#include "image_io.h"
#include "sample_rows.h"

namespace modhost {
namespace {

bool Space(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool Digit(uint8_t c) { return c >= '0' && c <= '9'; }

struct Reader {
  const uint8_t* p;
  size_t n;
  size_t at = 2;

  // White space and comments (a '#' to the end of its line).
  void SkipSpace() {
    while (at < n) {
      if (Space(p[at])) {
        ++at;
      } else if (p[at] == '#') {
        while (at < n && p[at] != '\n' && p[at] != '\r') ++at;
      } else {
        break;
      }
    }
  }
  // A decimal number after white space; false when there is none or it
  // passes `limit`, with *ended true when the file ended first.
  bool Number(uint64_t limit, uint64_t* out, bool* ended) {
    SkipSpace();
    *ended = at >= n;
    if (at >= n || !Digit(p[at])) return false;
    uint64_t v = 0;
    while (at < n && Digit(p[at])) {
      v = v * 10 + (p[at++] - '0');
      if (v > limit) return false;
    }
    *out = v;
    return true;
  }
};

std::string HeaderProblem(const char* field, bool ended, uint64_t limit) {
  if (ended) return "truncated picture: the file ends inside its header";
  return std::string("damaged picture: its ") + field + " is not a decimal number from 1 to " + std::to_string(limit);
}

}  // namespace

Decoded DecodePnm(const DecodeRequest& request) {
  Decoded out;
  const uint8_t kind = request.data[1];
  const bool plain = kind <= '3', bits = kind == '1' || kind == '4', colour = kind == '3' || kind == '6';
  Reader r{request.data, request.size};
  uint64_t w = 0, h = 0, maxval = 1;
  bool ended = false;
  if (!r.Number(INT_MAX, &w, &ended) || w == 0) {
    out.error = HeaderProblem("width", ended, INT_MAX);
    return out;
  }
  if (!r.Number(INT_MAX, &h, &ended) || h == 0) {
    out.error = HeaderProblem("height", ended, INT_MAX);
    return out;
  }
  if (!bits && (!r.Number(65535, &maxval, &ended) || maxval == 0)) {
    out.error = HeaderProblem("maximum value", ended, 65535);
    return out;
  }
  if (std::string problem = PixelCountProblem(static_cast<int64_t>(w), static_cast<int64_t>(h), request.maxPixels);
      !problem.empty()) {
    out.error = problem;
    return out;
  }
  // One white-space byte ends a raw header.
  if (!plain) {
    if (r.at >= r.n) {
      out.error = "truncated picture: the file ends inside its header";
      return out;
    }
    if (!Space(r.p[r.at])) {
      out.error = "damaged picture: its header's last number is not followed by white space";
      return out;
    }
    ++r.at;
  }
  int bpp = request.bpp;
  if (bpp == 0) bpp = colour ? 32 : 8;
  const int width = static_cast<int>(w), depth = static_cast<int>(h), channels = colour ? 3 : 1;
  const size_t rowSamples = static_cast<size_t>(width) * channels;
  const size_t sampleBytes = maxval > 255 ? 2 : 1;
  // A raw file's rows have a fixed size; a plain one's samples take a digit
  // each and white space between them at the least (PBM's digits need none).
  const uint64_t rowBytes = bits && !plain ? (static_cast<uint64_t>(width) + 7) / 8
                            : plain        ? rowSamples * (bits ? 1 : 2) - (bits ? 0 : 1)
                                           : rowSamples * sampleBytes;
  const uint64_t held = request.size - r.at;
  if (!request.partial && held < rowBytes * depth) {
    out.error = plain ? TooShortFor(request.size, r.at + rowBytes * depth)
                      : "truncated picture: " + EndsAfter(held / rowBytes, depth);
    return out;
  }
  out.frame = talvix::FrameBuffer::make(width, depth, bpp);
  // The 8-bit value of every sample, by the maximum value, rounded.
  std::vector<uint8_t> scale(maxval + 1);
  for (uint64_t v = 0; v <= maxval; ++v) scale[v] = static_cast<uint8_t>((v * 255 + maxval / 2) / maxval);
  std::vector<uint8_t> row(rowSamples);
  for (int y = 0; y < depth; ++y) {
    std::string problem;
    if (bits && !plain) {
      // Eight pixels a byte, rows padded to whole bytes; 1 is black.
      const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
      if (request.size - r.at < rowBytes) {
        problem = "truncated picture: " + EndsAfter(y, depth);
      } else {
        for (int x = 0; x < width; ++x) row[x] = (r.p[r.at + x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
        r.at += rowBytes;
      }
    } else if (plain) {
      for (size_t i = 0; i < rowSamples && problem.empty(); ++i) {
        uint64_t v = 0;
        if (bits) {
          // Plain PBM digits need no space between them.
          r.SkipSpace();
          if (r.at < r.n && (r.p[r.at] == '0' || r.p[r.at] == '1')) {
            row[i] = r.p[r.at++] == '1' ? 0 : 255;
            continue;
          }
          ended = r.at >= r.n;
        } else if (r.Number(65535, &v, &ended) && v <= maxval) {
          row[i] = scale[v];
          continue;
        }
        const uint64_t done = static_cast<uint64_t>(y) * rowSamples + i;
        problem = ended ? "truncated picture: " + EndsAfter(done, rowSamples * depth)
                        : "damaged picture: sample " + std::to_string(done) +
                              " is not a decimal number from 0 to its maximum value " + std::to_string(maxval);
      }
    } else if (request.size - r.at < rowSamples * sampleBytes) {
      problem = "truncated picture: " + EndsAfter(y, depth);
    } else {
      for (size_t i = 0; i < rowSamples && problem.empty(); ++i) {
        const uint8_t* s = r.p + r.at + i * sampleBytes;
        const unsigned v = sampleBytes == 2 ? s[0] << 8 | s[1] : s[0];
        if (v > maxval) {
          problem = "damaged picture: a sample of " + std::to_string(v) + " is above its maximum value " +
                    std::to_string(maxval);
        } else {
          row[i] = scale[v];
        }
      }
      r.at += rowSamples * sampleBytes;
    }
    if (!problem.empty()) {
      // A partial read keeps the rows read; the others stay black.
      if (!request.partial) {
        out.frame = {};
        out.error = problem;
      } else {
        out.warning = problem;
      }
      return out;
    }
    // File row 0 is the top line; frame row 0 the bottom one.
    SamplesToFrameRow(row.data(), channels, out.frame.row(depth - 1 - y), bpp / 8, width);
  }
  return out;
}

}  // namespace modhost
