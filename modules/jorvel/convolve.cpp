/*
 * Convolves byte frames and float planes with one- or two-dimensional kernels, and thins gradient
 * magnitudes into an edge frame. Each byte-frame engine checks the depth through Describe and
 * hands every row to RowsWithBuffer. There, columns whose taps all fall inside the frame are
 * summed tap by tap across the whole run, while the remaining border columns are summed per pixel
 * over the clipped taps with their own weight sum. Colour channels are summed on their own, and a
 * 32-bpp alpha byte is copied from the source after each row. The float-plane passes use the same
 * interior and border split without dividing. SuppressNonMaxima first fills the magnitude plane,
 * then compares each inner pixel with interpolated neighbours.
 */
#include "convolve.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/row_kernel.h"
#include "frame/run_args.h"

namespace jorvel {

namespace {

ptrdiff_t Stride(int width, int bpp) {
  // Bytes per stored row: width * bpp bits rounded up to a multiple of 32. For example, width 5 at
  // 24 bpp is 120 bits, rounded to 128, which is 16 bytes.
  return static_cast<ptrdiff_t>((static_cast<int64_t>(width) * bpp + 31) / 32 * 4);
}

// body(y, buffer) for every row over the threads, each participant with its
// own buffer of `floats` floats.
template <class Body>
void RowsWithBuffer(int depth, int width, size_t floats, const Body& body) {
  // Each participant allocates its buffer once and reuses it for every row it takes, so no two
  // threads share an accumulator.
  frame::Team(depth, 8, frame::ThreadsFor(static_cast<long>(depth) * width), [&](frame::Chunks& rows, int) {
    std::vector<float> buffer(floats);
    rows.each([&](int y) { body(y, buffer.data()); });
  });
}

// A float sum as a byte held to 0..255; NaN gives 0.
inline uint8_t Clamped(float s) { return !(s >= 0.0f) ? 0 : s > 255.0f ? 255 : static_cast<uint8_t>(s); }

// The low eight bits of a truncated quotient (the passes do not clamp).
inline uint8_t LowByte(float s, float w) {
  if (w == 0.0f) return 0;
  const float v = s / w;
  // Clamping to ±1e9 keeps the float-to-int conversion in range, and conversion to uint8_t then
  // keeps the value modulo 256. A quotient of 300.7 becomes 300, then 44; -1.5 becomes -1, then
  // 255.
  return std::isfinite(v) ? static_cast<uint8_t>(static_cast<int>(std::clamp(v, -1e9f, 1e9f))) : 0;
}

// acc[i] += k * s[i]: one tap for a run of pixels.
VISION_ROW_KERNEL void MulAdd(float* __restrict acc, const uint8_t* __restrict s, float k, size_t n) {
  // Under __restrict, acc and s must not overlap; each element's update is independent of the
  // others.
  for (size_t i = 0; i < n; ++i) acc[i] += k * static_cast<float>(s[i]);
}

VISION_ROW_KERNEL void MulAdd(float* __restrict acc, const float* __restrict s, float k, size_t n) {
  for (size_t i = 0; i < n; ++i) acc[i] += k * s[i];
}

VISION_ROW_KERNEL void StoreClamped(uint8_t* __restrict out, const float* __restrict acc, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = Clamped(acc[i]);
}

// Callers use this only with a nonzero w; each quotient is then held to 0..255 like any sum.
VISION_ROW_KERNEL void StoreClampedDivided(uint8_t* __restrict out, const float* __restrict acc, size_t n, float w) {
  for (size_t i = 0; i < n; ++i) out[i] = Clamped(acc[i] / w);
}

// The passes' kernels are non-negative and their quotients lie in 0..255;
// a zero weight sum gives 0.
VISION_ROW_KERNEL void StoreQuotient(uint8_t* __restrict out, const float* __restrict acc, size_t n, float w) {
  if (w == 0.0f) {
    for (size_t i = 0; i < n; ++i) out[i] = 0;
    return;
  }
  // Truncates toward zero without clamping, so the byte equals the quotient only when the quotient
  // lies in 0..255.
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(static_cast<int>(acc[i] / w));
}

// sqrt(x^2 + y^2): squares and sum in single precision, root in double.
VISION_ROW_KERNEL void Magnitudes(float* __restrict m, const float* __restrict x, const float* __restrict y, size_t n) {
  // Example: x = 3 and y = 4 give 25 in float, then 5.
  for (size_t i = 0; i < n; ++i) m[i] = static_cast<float>(std::sqrt(static_cast<double>(x[i] * x[i] + y[i] * y[i])));
}

VISION_ROW_KERNEL void GreyToFloat(float* __restrict out, const uint8_t* __restrict in, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = in[i];
}

// One row of the suppression, pixels 1..width-2 of an inner row; m, x and y
// point at the row's first such pixel, w is the plane's row length. Every
// candidate is loaded and the choice made by selection, so that the row runs
// without branches; the values compared are those of the definition.
VISION_ROW_KERNEL void SuppressRow(uint8_t* __restrict out, const float* __restrict m, const float* __restrict x,
                                   const float* __restrict y, ptrdiff_t w, size_t n, float t) {
  for (size_t j = 0; j < n; ++j) {
    const float* p = m + j;
    // p[w] and p[-w] are the next and previous rows of the plane; p[1] and p[-1] are the right and
    // left neighbours.
    const float up = p[w], down = p[-w], right = p[1], left = p[-1];
    const float upRight = p[w + 1], upLeft = p[w - 1], downRight = p[-w + 1], downLeft = p[-w - 1];
    const float ax = std::fabs(x[j]), ay = std::fabs(y[j]);
    // "Below 0.01" in double: no float lies between 0.01f and 0.01.
    const bool flat = (ax <= 0.01f) & (ay <= 0.01f);
    const bool steep = ay > ax;
    const bool same = x[j] * y[j] > 0.0f;
    // tt is the smaller component over the larger, so it lies in 0..1. With |x| = 2 and |y| = 1
    // the gradient is not steep, tt = 0.5, and p1 lies halfway between right and a diagonal.
    const float tt = (steep ? ax : ay) / (steep ? ay : ax);
    const float a = steep ? up : right;
    const float b = steep ? down : left;
    const float cSide = steep ? upLeft : downRight, dSide = steep ? downRight : upLeft;
    // When x and y share a sign, the upRight and downLeft diagonals are used; otherwise the pair
    // chosen by steepness is used.
    const float c = same ? upRight : cSide;
    const float d = same ? downLeft : dSide;
    const float p1 = (1.0f - tt) * a + tt * c;
    const float p2 = (1.0f - tt) * b + tt * d;
    const float mm = p[0];
    // A pixel is kept only if it is strictly above both interpolated neighbours and 20 * magnitude
    // > t. With t = 100 the magnitude must exceed 5, and on a plateau the strict tests fail.
    const int keep = !flat & (mm > p1) & (mm > p2) & (mm * 20.0f > t);
    out[j] = static_cast<uint8_t>(keep * 255);
  }
}

// Addressing shared by the byte-frame engines; the source and destination frames use one stride.
struct Geometry {
  uint8_t* src;
  uint8_t* dst;
  ptrdiff_t stride;
  int n;       // bytes per pixel
  int colour;  // colour channels: 1 or 3
};

// Only 8, 24 and 32 bpp are accepted. dst gets the source's stride, so it must have the same
// geometry. At 32 bpp, n is 4 bytes but only three colour channels are summed.
bool Describe(Frame* src, Frame* dst, Geometry* g) {
  const int bpp = GetFrameBPP(src);
  if (bpp != 8 && bpp != 24 && bpp != 32) return false;
  g->src = GetFrameDataAddr(src);
  g->dst = GetFrameDataAddr(dst);
  g->stride = Stride(GetFrameWidth(src), bpp);
  g->n = bpp / 8;
  g->colour = bpp == 8 ? 1 : 3;
  return true;
}

}  // namespace

void ConvolveKernel(Frame* src, const float* kernel, int kh, int kw, Frame* dst, int depth, int width, bool normalise) {
  Geometry g;
  if (!Describe(src, dst, &g) || depth <= 0 || width <= 0) return;
  // The kernel centre sits at (kh - 1) / 2, (kw - 1) / 2; for even sizes the extra tap falls on
  // the high side.
  const int halfH = (kh - 1) / 2, halfW = (kw - 1) / 2;
  const int n = g.n;
  // Columns whose taps all lie inside the frame.
  const int x0 = std::min(halfW, width), x1 = std::max(x0, width - (kw - 1 - halfW));
  RowsWithBuffer(depth, width, static_cast<size_t>(width) * n, [&](int y, float* acc) {
    // Tap row r reads row y + halfH - r, so r must lie in y + halfH - (depth - 1)..y + halfH. With
    // depth 10, kh 3 and y 0 that range is 0..1, which drops the tap that would read row -1.
    const int r0 = std::max(0, y + halfH - (depth - 1)), r1 = std::min(kh - 1, y + halfH);  // rows inside
    uint8_t* out = g.dst + y * g.stride;
    const uint8_t* in = g.src + y * g.stride;
    // Interior: every pixel's sum gathered tap after tap, across the row at once.
    if (x1 > x0) {
      // One weight sum serves the whole interior, since only rows are clipped there.
      float w = 0.0f;
      const size_t lo = static_cast<size_t>(x0) * n, hi = static_cast<size_t>(x1) * n;
      // acc holds one float per byte, alpha included; the alpha bytes are overwritten below.
      std::fill(acc + lo, acc + hi, 0.0f);
      for (int r = r0; r <= r1; ++r) {
        const uint8_t* row = g.src + (y + halfH - r) * g.stride;
        for (int c = 0; c < kw; ++c) {
          const float k = kernel[r * kw + c];
          w += k;
          // x0 equals halfW whenever there is an interior, so (c - halfW) * n + lo is never
          // negative, and the run ends at most at byte width * n.
          MulAdd(acc + lo, row + (c - halfW) * n + lo, k, hi - lo);
        }
      }
      if (normalise && w != 0.0f) {
        StoreClampedDivided(out + lo, acc + lo, hi - lo, w);
      } else {
        StoreClamped(out + lo, acc + lo, hi - lo);
      }
    }
    // Border columns: taps clipped per pixel.
    auto edge = [&](int x) {
      float s[3] = {0.0f, 0.0f, 0.0f};
      float w = 0.0f;
      // c0..c1 keeps x - halfW + c within 0..width - 1.
      const int c0 = std::max(0, halfW - x), c1 = std::min(kw - 1, width - 1 - x + halfW);
      for (int r = r0; r <= r1; ++r) {
        const uint8_t* row = g.src + (y + halfH - r) * g.stride;
        for (int c = c0; c <= c1; ++c) {
          const float k = kernel[r * kw + c];
          w += k;
          const uint8_t* p = row + (x - halfW + c) * n;
          for (int ch = 0; ch < g.colour; ++ch) s[ch] += k * static_cast<float>(p[ch]);
        }
      }
      const bool divide = normalise && w != 0.0f;
      for (int ch = 0; ch < g.colour; ++ch) out[x * n + ch] = Clamped(divide ? s[ch] / w : s[ch]);
    };
    if (x1 > x0) {
      for (int x = 0; x < x0; ++x) edge(x);
      for (int x = x1; x < width; ++x) edge(x);
    } else {
      for (int x = 0; x < width; ++x) edge(x);
    }
    if (n == 4) {
      // Alpha is not convolved: the source's fourth byte is copied so transparency is unchanged.
      for (int x = 0; x < width; ++x) out[x * 4 + 3] = in[x * 4 + 3];
    }
  });
}

// Only columns are clipped. Interior pixels divide by the full kernel sum through StoreQuotient,
// while border pixels divide by their clipped sum through LowByte.
void ConvolveRows(Frame* src, const float* kernel, int nk, Frame* dst, int depth, int width) {
  Geometry g;
  if (!Describe(src, dst, &g) || depth <= 0 || width <= 0) return;
  const int half = (nk - 1) / 2, n = g.n;
  const int x0 = std::min(half, width), x1 = std::max(x0, width - (nk - 1 - half));
  float wAll = 0.0f;
  // Computed once, because every interior pixel uses all nk taps.
  for (int k = 0; k < nk; ++k) wAll += kernel[k];
  RowsWithBuffer(depth, width, static_cast<size_t>(width) * n, [&](int y, float* acc) {
    const uint8_t* in = g.src + y * g.stride;
    uint8_t* out = g.dst + y * g.stride;
    if (x1 > x0) {
      const size_t lo = static_cast<size_t>(x0) * n, hi = static_cast<size_t>(x1) * n;
      std::fill(acc + lo, acc + hi, 0.0f);
      for (int k = 0; k < nk; ++k) {
        const float kv = kernel[k];
        MulAdd(acc + lo, in + (k - half) * n + lo, kv, hi - lo);
      }
      StoreQuotient(out + lo, acc + lo, hi - lo, wAll);
    }
    auto edge = [&](int x) {
      float s[3] = {0.0f, 0.0f, 0.0f};
      float w = 0.0f;
      const int k0 = std::max(0, half - x), k1 = std::min(nk - 1, width - 1 - x + half);
      for (int k = k0; k <= k1; ++k) {
        w += kernel[k];
        const uint8_t* p = in + (x - half + k) * n;
        for (int ch = 0; ch < g.colour; ++ch) s[ch] += kernel[k] * static_cast<float>(p[ch]);
      }
      for (int ch = 0; ch < g.colour; ++ch) out[x * n + ch] = LowByte(s[ch], w);
    };
    if (x1 > x0) {
      for (int x = 0; x < x0; ++x) edge(x);
      for (int x = x1; x < width; ++x) edge(x);
    } else {
      for (int x = 0; x < width; ++x) edge(x);
    }
    if (n == 4) {
      for (int x = 0; x < width; ++x) out[x * 4 + 3] = in[x * 4 + 3];
    }
  });
}

// Clipping depends only on y, so every pixel of a row shares one tap range and one weight sum.
// Example: nk 5 at y 0 (with depth of at least 3) uses taps 0..2 on rows 2, 1 and 0, so a mean
// kernel divides by 0.6 and a flat region keeps its value.
void ConvolveColumns(Frame* src, const float* kernel, int nk, Frame* dst, int depth, int width) {
  Geometry g;
  if (!Describe(src, dst, &g) || depth <= 0 || width <= 0) return;
  const int half = (nk - 1) / 2, n = g.n;
  const size_t bytes = static_cast<size_t>(width) * n;
  RowsWithBuffer(depth, width, bytes, [&](int y, float* acc) {
    const int k0 = std::max(0, y + half - (depth - 1)), k1 = std::min(nk - 1, y + half);
    float w = 0.0f;
    std::fill(acc, acc + bytes, 0.0f);
    for (int k = k0; k <= k1; ++k) {
      const float kv = kernel[k];
      w += kv;
      // Whole rows are accumulated, alpha bytes included; alpha is restored after storing.
      MulAdd(acc, g.src + (y + half - k) * g.stride, kv, bytes);
    }
    const uint8_t* in = g.src + y * g.stride;
    uint8_t* out = g.dst + y * g.stride;
    StoreQuotient(out, acc, bytes, w);
    if (n == 4) {
      for (int x = 0; x < width; ++x) out[x * 4 + 3] = in[x * 4 + 3];
    }
  });
}

// Integer division truncates: channels 10, 11 and 12 give 11, while 1, 1 and 0 give 0. The plane
// holds width floats per row with no padding, unlike the frame's stride.
void FrameToFloat(Frame* f, float* plane, int depth, int width) {
  const int bpp = GetFrameBPP(f);
  if (bpp != 8 && bpp != 24 && bpp != 32) return;
  const uint8_t* data = GetFrameDataAddr(f);
  const ptrdiff_t stride = Stride(GetFrameWidth(f), bpp);
  const int n = bpp / 8;
  for (int y = 0; y < depth; ++y) {
    const uint8_t* row = data + y * stride;
    float* out = plane + static_cast<ptrdiff_t>(y) * width;
    if (n == 1) {
      GreyToFloat(out, row, static_cast<size_t>(width));
    } else {
      for (int x = 0; x < width; ++x) {
        const uint8_t* p = row + x * n;
        out[x] = static_cast<float>((p[0] + p[1] + p[2]) / 3);
      }
    }
  }
}

// Taps outside the row are dropped, as if the row were padded with zeros, and nothing is divided.
void ConvolveRowsFloat(const float* src, const float* kernel, int nk, float* dst, int depth, int width) {
  if (depth <= 0 || width <= 0) return;
  const int half = (nk - 1) / 2;
  const int x0 = std::min(half, width), x1 = std::max(x0, width - (nk - 1 - half));
  frame::ForRows(depth, width, [&](int y) {
    const float* in = src + static_cast<ptrdiff_t>(y) * width;
    float* out = dst + static_cast<ptrdiff_t>(y) * width;
    if (x1 > x0) {
      std::fill(out + x0, out + x1, 0.0f);
      for (int k = 0; k < nk; ++k) {
        const float kv = kernel[k];
        MulAdd(out + x0, in + (k - half) + x0, kv, static_cast<size_t>(x1 - x0));
      }
    }
    auto edge = [&](int x) {
      float s = 0.0f;
      const int k0 = std::max(0, half - x), k1 = std::min(nk - 1, width - 1 - x + half);
      for (int k = k0; k <= k1; ++k) s += kernel[k] * in[x - half + k];
      out[x] = s;
    };
    if (x1 > x0) {
      for (int x = 0; x < x0; ++x) edge(x);
      for (int x = x1; x < width; ++x) edge(x);
    } else {
      for (int x = 0; x < width; ++x) edge(x);
    }
  });
}

// Each output row is zeroed, then accumulated only from the rows its clipped taps reach.
void ConvolveColumnsFloat(const float* src, const float* kernel, int nk, float* dst, int depth, int width) {
  if (depth <= 0 || width <= 0) return;
  const int half = (nk - 1) / 2;
  frame::ForRows(depth, width, [&](int y) {
    const int k0 = std::max(0, y + half - (depth - 1)), k1 = std::min(nk - 1, y + half);
    float* out = dst + static_cast<ptrdiff_t>(y) * width;
    std::fill(out, out + width, 0.0f);
    for (int k = k0; k <= k1; ++k) {
      const float kv = kernel[k];
      MulAdd(out, src + static_cast<ptrdiff_t>(y + half - k) * width, kv, static_cast<size_t>(width));
    }
  });
}

// dst is addressed as an 8-bpp frame of the given width. The border is zeroed before the size
// check, so a frame under 3 wide or deep ends up all 0.
void SuppressNonMaxima(const float* gx, const float* gy, Frame* dst, int depth, int width, int t, float* magnitude) {
  if (depth <= 0 || width <= 0) return;
  uint8_t* data = GetFrameDataAddr(dst);
  const ptrdiff_t stride = Stride(width, 8);
  const ptrdiff_t w = width;
  // The outermost rows and columns have no full neighbourhood: 0.
  std::fill(data, data + width, 0);
  std::fill(data + (depth - 1) * stride, data + (depth - 1) * stride + width, 0);
  for (int y = 0; y < depth; ++y) {
    data[y * stride] = 0;
    data[y * stride + width - 1] = 0;
  }
  if (depth < 3 || width < 3) return;
  // Magnitudes for every row are computed first, because each inner row's suppression reads the
  // rows above and below it.
  frame::ForRows(depth, width, [&](int y) {
    const ptrdiff_t i = y * w;
    Magnitudes(magnitude + i, gx + i, gy + i, static_cast<size_t>(w));
  });
  frame::ForRows(depth - 2, width, [&](int row) {
    // Offset of pixel (1, row + 1) in the planes; SuppressRow covers the width - 2 inner columns.
    const ptrdiff_t i = (row + 1) * w + 1;
    SuppressRow(data + (row + 1) * stride + 1, magnitude + i, gx + i, gy + i, w, static_cast<size_t>(width - 2),
                static_cast<float>(t));
  });
}

}  // namespace jorvel
