// yorvin's two-dimensional FFT on cosine gratings of whole cycles, under
// camera variations. The spectrum (|DFT| / N, clipped to 1, unshifted:
// frequency (u, v) at column u, memory row v) must be full only at the
// grating's frequency, its mirror and the mean's place; on a frame without
// a grating (truth "none"), only at the mean's place.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "corpus_runner.h"
#include "gl_test_util.h"
#include "host_run.h"
#include "module_run.h"

namespace {

// A frequency's place, wrapped onto the N x N spectrum.
int Wrap(int f, int n) { return ((f % n) + n) % n; }

// Whether (x, y) lies within 1 of (u, v) on the torus of the spectrum.
bool Near(int x, int y, int u, int v, int n) {
  const auto gap = [n](int a, int b) {
    const int d = std::abs(a - b);
    return std::min(d, n - d);
  };
  return gap(x, Wrap(u, n)) <= 1 && gap(y, Wrap(v, n)) <= 1;
}

TEST(Corpus, YorvinGratings) {
  REQUIRE_GL();
  corpus::Family family("yorvin_gratings");
  family.run([&](const corpus::Case& c, std::string* answer) {
    corpus::HostRun fft("yorvin", "gpu_fast_fourier_transform_2D");
    fft.ctx.setFrame(u"input frame", c.picture(32));
    const talvix::RunResult result = fft();
    const talvix::FrameBuffer* out = fft.ctx.frame(u"output frame");
    if (!result.ok || !out || out->empty()) return corpus::Verdict::kNone;
    // A frame not N x N comes back stretched to its own size (N the least
    // power of two not below the width): output pixel (x, y) shows the
    // spectrum's texel nearest ((x + 0.5) N / width - 0.5, (y + 0.5) N / depth - 0.5).
    const int width = out->width(), depth = out->depth();
    int n = 2;
    while (n < width) n *= 2;
    const bool none = c.truth() == "none";
    const int u = none ? 0 : static_cast<int>(c.number("u")), v = none ? 0 : static_cast<int>(c.number("v"));
    const int step = out->bpp() / 8;
    // Green: |DFT(G)|, the grey frame's own (the channel order aside).
    const int channel = step >= 3 ? 1 : 0;
    std::ostringstream full;
    bool right = false, stray = false;
    int strays = 0;
    for (int y = 0; y < depth; ++y) {
      const int row = static_cast<int>(std::lround((y + 0.5) * n / depth - 0.5));
      for (int x = 0; x < width; ++x) {
        const int column = static_cast<int>(std::lround((x + 0.5) * n / width - 0.5));
        if (out->pixel(x, y)[channel] < 250 || Near(column, row, 0, 0, n)) continue;
        if (!none && (Near(column, row, u, v, n) || Near(column, row, -u, -v, n))) {
          right = true;
        } else {
          stray = true;
          // The first few places name the fault; the record keeps one line.
          if (++strays <= 8) full << column << "," << row << ";";
        }
      }
    }
    if (strays > 8) full << " and " << strays - 8 << " more";
    *answer = stray ? "full at " + full.str() : right ? c.truth() : "";
    if (!right && !stray) return corpus::Verdict::kNone;
    return right && !stray ? corpus::Verdict::kRight : corpus::Verdict::kWrong;
  });
}

}  // namespace
