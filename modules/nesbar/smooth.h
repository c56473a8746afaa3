// The smoothed grey images the coarse pass compares: a smoothed frame and
// pattern keep more of their correlation with themselves moved by a few
// pixels or turned by half a step, so the coarse grid may be wider and its
// score higher for the same copies kept.
#pragma once

#include <cstdint>
#include <vector>

#include "coarse.h"

namespace nesbar {

// The frame's grey values in 0..1 as the passes read them ((B + G + R) / 3 or
// the byte), rows in memory order.
void FrameGrey(const uint8_t* pixels, int width, int height, int bpp, std::vector<float>* out);

// A box mean of radius r along rows, then columns, twice (close to a Gaussian
// of sigma sqrt(2 r (r + 1) / 3)), edges clamped; in place, with work beside.
void Smooth(std::vector<float>* values, int width, int height, int radius, std::vector<float>* work);

// The pattern smoothed alike; unchanged for radius 0.
PatternImage Smoothed(const PatternImage& image, int radius);

}  // namespace nesbar
