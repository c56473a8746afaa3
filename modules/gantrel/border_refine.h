// Sub-pixel places of traced border pixels. A traced border runs along one
// side of the band of contrast pixels and changes side as the band's shape
// changes, so the pixels themselves wander by a pixel or more about the true
// edge; the place where the grey level crosses mid-way between the two sides
// does not.
#pragma once

#include <cstddef>

#include "border/border_detection.h"

namespace gantrel {

// For each pixel (x[k], y[k]): the point across the edge, along the local
// grey-level gradient and within 1.5 pixels, where the level is half-way
// between the levels two pixels to either side. A pixel without a gradient,
// without a crossing or too near the frame's edge keeps its own place.
void RefineBorderPoints(const Frame* frame, const int* x, const int* y, size_t count, double* outX, double* outY);

}  // namespace gantrel
