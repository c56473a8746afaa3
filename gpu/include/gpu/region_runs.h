// The pixels of a region as runs of columns, one run a row: the region's
// pixels by the host's own membership rule, so that a region drawn round an
// object holds exactly the object's pixels whatever the rasteriser does with
// pixel centres on the region's edges.
#pragma once

#include <vector>

#include "gpu/gl_toolkit.h"
#include "talvix_types.h"

namespace gpu {

std::vector<CGLToolkit::PixelRun> RegionRuns(const TRectangularRegion& region, int width, int height);

// The same runs less the pixels lying more than inset + 1/4 pixel inside
// every edge: those a quad of the region shrunk by inset on each side marks
// for certain, whatever its rounding, when drawn half a pixel up and right
// (the rasteriser samples pixel x at x + 1/2, the host counts it at x). A
// large region is then one quad and two short runs a row.
std::vector<CGLToolkit::PixelRun> RegionEdgeRuns(const TRectangularRegion& region, double inset, int width, int height);

}  // namespace gpu
