// Whether the letters segmented lie as one printed line or as blobs of a
// textured ground (noise, grain, a photograph).
#include <algorithm>
#include <vector>

#include "latin/latin_ocr.h"

namespace kelmar {

// Letters of a line follow each other at the same height: two letters next
// to each other in reading order share at least half the rows of the
// shorter one, on a curved or slightly turned line too. Blobs of a ground
// lie anywhere in the region, so most neighbours in reading order do not;
// two thirds of the neighbours in line leave room for a blob of clutter.
// The letters must also stand clear of the ground in height: marks and
// halftone dots are far smaller than the letters, noise blobs come in
// every size up to the letters' own.
bool CMatchLatinOCR::LettersFormLine(float tall) {
  lineOrder_.clear();
  for (int i = 0; i < letterCount_; ++i)
    if (static_cast<float>(letters_[i].bottom - letters_[i].top + 1) > tall) lineOrder_.push_back(i);
  std::sort(lineOrder_.begin(), lineOrder_.end(), [&](int a, int b) { return letters_[a].left < letters_[b].left; });
  const auto height = [&](int i) { return letters_[i].bottom - letters_[i].top + 1; };
  const int pairs = static_cast<int>(lineOrder_.size()) - 1;
  int level = 0;
  for (int k = 0; k < pairs; ++k) {
    const LetterRecord& a = letters_[lineOrder_[k]];
    const LetterRecord& b = letters_[lineOrder_[k + 1]];
    const int shared = std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1;
    if (2 * shared >= std::min(height(lineOrder_[k]), height(lineOrder_[k + 1]))) ++level;
  }
  if (3 * level < 2 * pairs) return false;
  if (lineOrder_.empty()) return true;

  // Blobs within reach of the letters' height: at least 0.4 of the median
  // letter, not tall enough to be read (a piece of a broken glyph, a large
  // mark). More of them than letters is a texture of letter-sized blobs.
  std::vector<int>& heights = lineHeights_;
  heights.clear();
  for (int i : lineOrder_) heights.push_back(height(i));
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  const float median = static_cast<float>(heights[heights.size() / 2]);
  int near = 0;
  for (int i = 0; i < letterCount_; ++i) {
    const float h = static_cast<float>(height(i));
    if (h <= tall && h >= 0.4f * median) ++near;
  }
  return near <= static_cast<int>(lineOrder_.size());
}

}  // namespace kelmar
