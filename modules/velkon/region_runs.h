// The pixels of a region as runs of columns, one run a row: the region's
// pixels by the host's own membership rule, so that a region drawn round an
// object holds exactly the object's pixels whatever the rasteriser does with
// pixel centres on the region's edges.
#pragma once

#include <vector>

#include "gpu/gl_toolkit.h"
#include "talvix_types.h"

namespace velkon {

std::vector<gpu::CGLToolkit::PixelRun> RegionRuns(const TRectangularRegion& region, int width, int height);

}  // namespace velkon
