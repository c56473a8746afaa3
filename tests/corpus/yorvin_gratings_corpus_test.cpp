// yorvin's two-dimensional FFT on cosine gratings of whole cycles, under
// camera variations. The spectrum (|DFT| / N, clipped to 1, unshifted:
// frequency (u, v) at column u, memory row v) must be full only at the
// grating's frequency, its mirror and the mean's place.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "corpus_runner.h"
#include "gl_test_util.h"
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
    module_test::MethodRun fft("yorvin", "gpu_fast_fourier_transform_2D");
    fft.ctx.setFrame(u"input frame", c.picture(32));
    const talvix::RunResult result = fft();
    const talvix::FrameBuffer* out = fft.ctx.frame(u"output frame");
    if (!result.ok || !out || out->empty()) return corpus::Verdict::kNone;
    const int n = out->width(), u = static_cast<int>(c.number("u")), v = static_cast<int>(c.number("v"));
    const int step = out->bpp() / 8;
    // Green: |DFT(G)|, the grey frame's own (the channel order aside).
    const int channel = step >= 3 ? 1 : 0;
    std::ostringstream full;
    bool right = false, stray = false;
    for (int y = 0; y < out->depth(); ++y) {
      for (int x = 0; x < n; ++x) {
        if (out->pixel(x, y)[channel] < 250 || Near(x, y, 0, 0, n)) continue;
        if (Near(x, y, u, v, n) || Near(x, y, -u, -v, n)) {
          right = true;
        } else {
          stray = true;
          full << x << "," << y << ";";
        }
      }
    }
    *answer = stray ? "full at " + full.str() : right ? c.truth() : "";
    if (!right && !stray) return corpus::Verdict::kNone;
    return right && !stray ? corpus::Verdict::kRight : corpus::Verdict::kWrong;
  });
}

}  // namespace
