// CMatchDirText: "text_angle" (method 5), the direction of lines of text in a
// region. The region is copied into a square work frame; for each trial angle
// from -45 to 45 degrees parallel lines are laid across it, and the angle with
// the largest share of lines that cross no text pixel is the text direction.
// A profile of shares without a clear peak is "Text not found".
#pragma once

#include <cstdint>
#include <vector>

#include "catalogue.h"
#include "match.h"

namespace kelmar {

class CMatchDirText : public CMatch {
 public:
  CMatchDirText() : CMatch(kTextAngle) {}
  bool Run(const frame::RunArgs& args) override;

 private:
  std::vector<uint8_t> workFrame_;  // 8-bit square frame: header, then rows
  std::vector<uint8_t> inRegion_;   // the work frame's pixels that the region holds
  std::vector<int32_t> labels_;     // the work frame's blobs, for the specks
};

}  // namespace kelmar
