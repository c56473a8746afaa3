// How soft a frame's edges are, so that an edge is traced by its own
// contrast and width rather than by fixed pixel measures.
#pragma once

#include "talvix.h"

namespace oskvel {

// The contrast of a pixel is its gradient over the 3 x 3 neighbourhood,
// which holds a sharp edge's whole step but only part of a soft one: two
// pixels of a ramp w pixels wide hold about 2 / w of its step, and a drawing
// scaled up by k has ramps about k wide. When the frame's median edge among
// those whose step passes the threshold is that soft and the threshold
// lies above the contrast about the middle of its ramp (so that traces would
// break up or find nothing), the threshold falls to that band, where a trace
// runs along the edge, and the ramp's width tells how far apart the ends of a
// trace broken at a blurred tip lie. Any other frame keeps the threshold as
// given and width 2, as sharp edges have.
struct EdgeScale {
  int threshold;
  double width;  // pixels across the median edge's ramp
};
EdgeScale ScaleForEdges(const Frame* frame, int threshold);

}  // namespace oskvel
