// The frame's sensor noise, estimated cheaply, and a smoothed grey copy of
// the frame for a second search where the noise breaks the finder's edges.
#pragma once

#include <cstdint>
#include <vector>

#include "talvix.h"

namespace dunsel {

// Median absolute difference of horizontal neighbours' intensities on
// about 16 rows: about the noise's standard deviation (0.95 of it for
// Gaussian noise), 0 where flat areas dominate a clean frame.
int NeighbourNoise(const Frame* frame);

// A grey frame holding the 3 x 3 mean of the source's intensities (the
// border replicated), kept from run to run.
class SmoothedFrame {
 public:
  const Frame* Make(const Frame* source);

 private:
  std::vector<uint8_t> bytes_;
  std::vector<uint16_t> columns_;  // a row's column sums of three, an end repeated on each side
  std::vector<uint8_t> grey_;      // a colour frame's last three rows as intensities
};

}  // namespace dunsel
