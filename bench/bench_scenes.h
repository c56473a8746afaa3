// Full-HD scenes shared by the benchmarks.
#pragma once

#include <cstdint>
#include <random>

#include "talvix/host.hpp"
#include "tests/kelmar/pattern_scene.h"

namespace bench {

inline constexpr int kSceneWidth = 1920, kSceneDepth = 1080;

// A blurred random scene: smooth regions and edges, as a camera gives.
inline talvix::FrameBuffer CameraScene(int bpp) {
  talvix::FrameBuffer f = talvix::FrameBuffer::make(kSceneWidth, kSceneDepth, bpp);
  std::mt19937 rng(7);
  const int n = bpp / 8;
  for (int y = 0; y < kSceneDepth; ++y) {
    for (int x = 0; x < kSceneWidth; ++x) {
      const int base = ((x / 97 + y / 61) % 3) * 80 + 20;
      for (int c = 0; c < n; ++c) f.pixel(x, y)[c] = static_cast<uint8_t>(c == 3 ? 255 : base + rng() % 24);
    }
  }
  return f;
}

struct PatternFrames {
  talvix::FrameBuffer pattern, frame;
};

// A textured 64 x 64 pattern pasted twice, once turned, into a textured scene.
inline const PatternFrames& PatternScene() {
  static const PatternFrames f = [] {
    constexpr int kSide = 64;
    PatternFrames s{
        kelmar_test::FromTextures(kSide, kSide, 8, {kelmar_test::Texture(kSide, kSide, 6, 3)}),
        kelmar_test::FromTextures(kSceneWidth, kSceneDepth, 8, {kelmar_test::Texture(kSceneWidth, kSceneDepth, 9, 5)})};
    kelmar_test::Paste(s.frame, s.pattern, 700, 400, 0);
    kelmar_test::Paste(s.frame, s.pattern, 1300, 800, 35);
    return s;
  }();
  return f;
}

}  // namespace bench
