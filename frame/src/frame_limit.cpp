/*
 * Builds the refusal text for an output whose pixel count exceeds kMaxFramePixels, or an empty
 * text when it fits.
 */
#include "frame/frame_limit.h"

#include <cinttypes>

#include "frame/text_format.h"

namespace frame {

std::u16string OutputSizeProblem(int64_t w, int64_t d) {
  // Comparing w with the quotient avoids overflowing w * d.
  if (w <= 0 || d <= 0 || w <= kMaxFramePixels / d) return {};
  return FormatText(255, "error: Output frame of %" PRId64 " x %" PRId64 " pixels is larger than %" PRId64 " pixels", w,
                    d, kMaxFramePixels);
}

}  // namespace frame
