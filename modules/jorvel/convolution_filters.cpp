// Convolution filters: blur, gaussian, mean, the three Laplacian high-boost
// kernels and the user kernels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "convolve.h"
#include "filters.h"

namespace jorvel {

namespace {

// The output frame of a filter that keeps the input's geometry.
bool SameOutput(const RunArgs& a, const Input& in, Frame** out) {
  // The output is requested with the input's width, depth and bits per pixel; the convolution
  // engines address source and destination with one stride, so the two must match.
  return GetOutput(a, in.width, in.depth, in.bpp, out);
}

// Blur whose centre tap takes share p of the weight: every other tap is 1, the centre is (n*n - 1)
// * p / (1 - p), and the engine divides each sum by its weight sum.
class CBlur final : public CFilter {
 public:
  using CFilter::CFilter;
  bool Run(const RunArgs& a) override {
    Input in;
    if (!GetInput(a, &in)) return false;
    FrameChanged(in.width, in.depth, in.bpp);
    Frame* out = nullptr;
    if (!SameOutput(a, in, &out)) return false;
    const int r = ReadInt(a, 1, 1, 1, 10);
    const float p = ReadReal(a, 2, 0.5f, 0.0f, 1.0f);
    // When p truncates to 1, the centre formula would divide by 1 - p, which is then 0 or less. So
    // the input's bytes are copied instead, up to the smaller of the two frame sizes, and no
    // kernel is built.
    if (static_cast<int>(p) == 1) {
      const int size = std::min(GetFrameSize(out), GetFrameSize(in.frame));
      if (size > 0) std::memcpy(out, in.frame, static_cast<size_t>(size));
      return true;
    }
    const int n = 2 * r + 1;
    // The kernel is rebuilt only when the side or p differs from the last run's; an empty vector
    // marks the first run.
    if (kernel_.empty() || n != side_ || p != ratio_) {
      kernel_.assign(static_cast<size_t>(n) * n, 1.0f);
      // Example: r = 1 and p = 0.5 give n = 3, product 8 * 0.5 = 4 and centre 4 / 0.5 = 8. The
      // weight sum is then 8 + 8 = 16 and the centre's share is 8 / 16 = 0.5, equal to p. In
      // general centre / (centre + n*n - 1) = p.
      const float product = static_cast<float>(n * n - 1) * p;
      kernel_[static_cast<size_t>(r) * n + r] = static_cast<float>(static_cast<double>(product) / (1.0 - p));
      side_ = n;
      ratio_ = p;
    }
    // With normalise set, each sum is divided by the weight of the taps inside the frame, so a
    // flat region keeps its value at the borders too.
    ConvolveKernel(in.frame, kernel_.data(), n, n, out, in.depth, in.width, true);
    return true;
  }

 private:
  std::vector<float> kernel_;
  float ratio_ = 0.0f;
  int side_ = 0;
};

// Gaussian and mean: one kernel along rows into a scratch frame, then along
// columns into the output.
class CSeparable : public CFilter {
 public:
  using CFilter::CFilter;
  // Both passes divide by the weight of the taps inside the frame, so a normalised kernel leaves
  // flat regions at their value. The scratch frame is addressed with the input's stride, so it is
  // remade on first use and whenever FrameChanged reports a change.
  bool Run(const RunArgs& a) override {
    Input in;
    if (!GetInput(a, &in)) return false;
    const bool changed = FrameChanged(in.width, in.depth, in.bpp);
    Frame* out = nullptr;
    if (!SameOutput(a, in, &out)) return false;
    const int r = ReadInt(a, 1, 1, 0, 10);
    // n = 2r + 1 centred taps: r = 3 gives 7.
    const int n = 2 * r + 1;
    BuildKernel(r, n);
    if (scratch_.empty() || changed) scratch_.Make(in.width, in.depth, in.bpp);
    // The row pass writes the scratch frame and the column pass reads it. The column pass reads
    // rows above and below each output row, so it cannot run in place.
    ConvolveRows(in.frame, kernel_.data(), n, scratch_.frame(), in.depth, in.width);
    ConvolveColumns(scratch_.frame(), kernel_.data(), n, out, in.depth, in.width);
    return true;
  }

 protected:
  // Fills kernel_ with n taps for radius r; an implementation may keep its kernel when its cached
  // parameter is unchanged.
  virtual void BuildKernel(int r, int n) = 0;
  std::vector<float> kernel_;

 private:
  WorkFrame scratch_;
};

// Elements divided by their sum when it is not 0.
void Normalise(std::vector<float>& k) {
  // A zero sum leaves the elements as they are and avoids dividing by zero; for example, {1, 1, 2}
  // becomes {0.25, 0.25, 0.5}.
  float sum = 0.0f;
  for (float v : k) sum += v;
  if (sum != 0.0f) {
    for (float& v : k) v /= sum;
  }
}

class CGaussian final : public CSeparable {
 public:
  using CSeparable::CSeparable;

 private:
  void BuildKernel(int r, int n) override {
    // sigma = (r - 0.33) / 3.35. For r = 3, sigma is 2.67 / 3.35 ≈ 0.797, so the raw taps are
    // exp(-x*x / 1.27): about 1, 0.455, 0.043 and 0.0008 for x = 0..3, and the normalised centre
    // is about 0.50. If r is 0, sigma is negative, but only its square is used and the single tap
    // is 1.
    const float difference = static_cast<float>(r - 0.33);
    const float sigma = static_cast<float>(static_cast<double>(difference) / 3.35);
    // sigma depends only on r, so an equal sigma means the same n and the cached kernel still
    // fits.
    if (!kernel_.empty() && sigma == sigma_) return;
    kernel_.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const int x = i - r;
      kernel_[i] = static_cast<float>(std::exp(static_cast<double>(x * x) / (-2.0 * sigma * sigma)));
    }
    Normalise(kernel_);
    sigma_ = sigma;
  }
  float sigma_ = 0.0f;
};

class CMean final : public CSeparable {
 public:
  using CSeparable::CSeparable;

 private:
  void BuildKernel(int, int n) override {
    // Only the length is cached; n = 5 gives five taps of 0.2 each.
    if (!kernel_.empty() && n == length_) return;
    kernel_.assign(static_cast<size_t>(n), 1.0f);
    Normalise(kernel_);
    length_ = n;
  }
  int length_ = 0;
};

// The 3x3 high-boost kernels: corners, edge neighbours and a centre of
// `centre` plus the coefficient.
class CLaplacian final : public CFilter {
 public:
  CLaplacian(int method, float corner, float edge, double centre)
      : CFilter(method), corner_(corner), edge_(edge), centre_(centre) {}
  bool Run(const RunArgs& a) override {
    Input in;
    if (!GetInput(a, &in)) return false;
    FrameChanged(in.width, in.depth, in.bpp);
    Frame* out = nullptr;
    if (!SameOutput(a, in, &out)) return false;
    const float c = ToFloat(ReadNumber(a, 1, 0.0).value);
    if (kernel_.empty()) {
      // The weight sum of each kernel is c: 4*1 + 4*(-2) + 4 + c, or 0 - 4 + 4 + c, or -4 - 4 + 8
      // + c. Since nothing is normalised, a flat region of value v becomes c * v held to 0..255,
      // so c = 1 keeps it while edges are boosted.
      kernel_ = {corner_, edge_, corner_, edge_, static_cast<float>(centre_ + c), edge_, corner_, edge_, corner_};
      coefficient_ = c;
    } else if (c != coefficient_) {
      // Only the centre depends on c, so a changed coefficient rewrites element 4 alone.
      kernel_[4] = static_cast<float>(centre_ + c);
      coefficient_ = c;
    }
    ConvolveKernel(in.frame, kernel_.data(), 3, 3, out, in.depth, in.width, false);
    return true;
  }

 private:
  float corner_, edge_;
  double centre_;
  std::vector<float> kernel_;
  float coefficient_ = 0.0f;
};

// Most elements a user kernel may have: beyond it a run would read and
// convolve without bound.
constexpr int64_t kMaxKernelElements = 65536;

// "Kernel source" (input `i`) into kernel[0..count-1], row after row, 0 for
// elements the host does not give; false after the failure text.
bool ReadKernel(const RunArgs& a, int i, std::vector<float>& kernel, int64_t count) {
  const frame::ParamName name = frame::InputName(a, i);
  if (!name.ok) return a.fail(u"error: Cannot get any of the elements of the input array Kernel source");
  int max = -1;
  // A failed query counts as no elements, which raises the warning below.
  if (!GetObjectMaxIndex(a.ctx, 63, name.c_str(), &max)) max = -1;
  // The warning is added once per run when the host's highest index is below count - 1. Missing or
  // failed elements then become 0 in the loop instead of failing the run.
  if (max < count - 1) {
    AddWarning(a.ctx, 127, u"Cannot get all the elements of the input array. Zero values were used instead.");
  }
  for (int64_t j = 0; j < count; ++j) {
    double* value = nullptr;
    kernel[j] = GetNumber(a.ctx, 63, name.c_str(), static_cast<int>(j), &value) && value ? ToFloat(*value) : 0.0f;
  }
  return true;
}

class CFixedKernel final : public CFilter {
 public:
  CFixedKernel(int method, int side) : CFilter(method), side_(side) {}
  bool Run(const RunArgs& a) override {
    Input in;
    if (!GetInput(a, &in)) return false;
    FrameChanged(in.width, in.depth, in.bpp);
    // The vector is sized once from the fixed side, then refilled from the host on every run, so
    // changed element values take effect without a rebuild.
    if (kernel_.empty()) kernel_.assign(static_cast<size_t>(side_) * side_, 0.0f);
    // The kernel is read before the output is requested, so a read failure returns before
    // GetOutput is called.
    if (!ReadKernel(a, 1, kernel_, static_cast<int64_t>(side_) * side_)) return false;
    Frame* out = nullptr;
    if (!SameOutput(a, in, &out)) return false;
    ConvolveKernel(in.frame, kernel_.data(), side_, side_, out, in.depth, in.width, false);
    return true;
  }

 private:
  int side_;
  std::vector<float> kernel_;
};

class CKernel final : public CFilter {
 public:
  using CFilter::CFilter;
  bool Run(const RunArgs& a) override {
    Input in;
    if (!GetInput(a, &in)) return false;
    FrameChanged(in.width, in.depth, in.bpp);
    const int w = frame::TruncateToInt(ReadNumber(a, 1, 0.0).value);
    const int h = frame::TruncateToInt(ReadNumber(a, 2, 0.0).value);
    // In C++ a negative odd number leaves remainder -1, so this test also rejects 0 and every
    // negative size; only positive odd widths and heights pass.
    if (w % 2 != 1 || h % 2 != 1) return a.fail(u"error: Kernel dimensions must be odd integers");
    const int64_t count = static_cast<int64_t>(w) * h;
    // The product is formed in 64 bits, so it cannot overflow: 255 * 257 = 65535 passes, while 257
    // * 257 = 66049 fails.
    if (count > kMaxKernelElements) return a.fail(u"error: Kernel has too many elements");
    // Rebuilt zeroed when the shape changes; ReadKernel then overwrites all count elements.
    if (kernel_.empty() || w != width_ || h != height_) {
      kernel_.assign(static_cast<size_t>(count), 0.0f);
      width_ = w;
      height_ = h;
    }
    if (!ReadKernel(a, 3, kernel_, count)) return false;
    Frame* out = nullptr;
    if (!SameOutput(a, in, &out)) return false;
    // The engine takes the row count first, so kh = h and kw = w, with elements read row after
    // row, each row w long.
    ConvolveKernel(in.frame, kernel_.data(), h, w, out, in.depth, in.width, false);
    return true;
  }

 private:
  std::vector<float> kernel_;
  int width_ = -1, height_ = -10;
};

}  // namespace

// Methods 2 to 4 differ only in their corner, edge and centre weights; any method number not
// listed yields nullptr.
std::unique_ptr<CFilter> MakeConvolutionFilter(int method) {
  switch (method) {
    case 0:
      return std::make_unique<CBlur>(method);
    case 1:
      return std::make_unique<CGaussian>(method);
    case 2:
      return std::make_unique<CLaplacian>(method, 1.0f, -2.0f, 4.0);
    case 3:
      return std::make_unique<CLaplacian>(method, 0.0f, -1.0f, 4.0);
    case 4:
      return std::make_unique<CLaplacian>(method, -1.0f, -1.0f, 8.0);
    case 5:
      return std::make_unique<CMean>(method);
    case 16:
      return std::make_unique<CFixedKernel>(method, 3);
    case 17:
      return std::make_unique<CFixedKernel>(method, 5);
    case 18:
      return std::make_unique<CKernel>(method);
    default:
      return nullptr;
  }
}

}  // namespace jorvel
