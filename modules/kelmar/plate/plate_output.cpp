/*
 * Prepares an accepted plate for output: a speck pass over its 8-bit image, a check that its boxes
 * read as real characters, and its text in left-to-right order. MarkPlateSpecks judges every block
 * centre from a snapshot of the image, then rewrites the 255 pixels those centres cover.
 * ReadsWhole runs that pass and the character reader on copies, so the caller's image and boxes
 * stay as they were.
 */
#include "plate/plate_output.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "frame/run_args.h"

namespace kelmar::plate {

void MarkPlateSpecks(Frame* plate) {
  const frame::FrameRows f(plate);
  const int w = f.width, h = f.depth;
  // Centres run over rows 3..h-4 and columns 4..w-4, and their tests reach two pixels out, so
  // smaller or non-8-bit images are skipped.
  if (f.bpp != 8 || w < 8 || h < 7) return;
  // Both passes read this snapshot, so a pixel already turned to 80 never changes how a
  // neighbouring block is judged.
  const std::vector<uint8_t> before(f.data, f.data + f.stride * h);
  auto at = [&](int x, int y) { return before[static_cast<size_t>(y) * f.stride + x]; };
  // Which block centres pass, then every 255 pixel inside a passing block
  // becomes 80; each pass writes its own rows only.
  std::vector<uint8_t> passes(static_cast<size_t>(w) * h, 0);
  // Small plates run on one thread: sharing them out costs more than the pass.
  const int threads = frame::ThreadsFor(static_cast<long>(w) * h);
  // h - 6 rows of centres. For example, h = 7 gives one centre row, y = 3.
  frame::ForEach(h - 6, 8, threads, [&](int k) {
    const int y = 3 + k;
    for (int x = 4; x <= w - 4; ++x) {
      bool any = false, ok = true;
      // A centre passes when its block has some nonzero pixel, the centre included. Each border
      // pixel must be 0 or 255, and each 255 must have a 0 one step further out in its own
      // direction. A corner pixel is tested both horizontally and vertically.
      for (int dy = -1; dy <= 1 && ok; ++dy)
        for (int dx = -1; dx <= 1 && ok; ++dx) {
          const uint8_t v = at(x + dx, y + dy);
          any = any || v != 0;
          if (dx == 0 && dy == 0) continue;
          if (v != 0 && v != 255) ok = false;
          if (v == 255 && ((dx != 0 && at(x + 2 * dx, y + dy) != 0) || (dy != 0 && at(x + dx, y + 2 * dy) != 0)))
            ok = false;
        }
      passes[static_cast<size_t>(y) * w + x] = any && ok;
    }
  });
  // Rows 2..h-3 and columns 3..w-3 are every pixel a passing centre's block can cover.
  frame::ForEach(h - 4, 8, threads, [&](int k) {
    const int y = 2 + k;
    uint8_t* row = f.row(y);
    for (int x = 3; x <= w - 3; ++x) {
      if (at(x, y) != 255) continue;
      bool mark = false;
      for (int dy = -1; dy <= 1 && !mark; ++dy)
        for (int dx = -1; dx <= 1 && !mark; ++dx) {
          const int cy = y + dy, cx = x + dx;
          // Only centres inside the ranges the first pass filled can mark a pixel.
          mark = cy >= 3 && cy <= h - 4 && cx >= 4 && cx <= w - 4 && passes[static_cast<size_t>(cy) * w + cx];
        }
      if (mark) row[x] = 80;
    }
  });
}

PlateAngles AnglesOf(float angle, float slant) {
  constexpr double kDegree = M_PI / 180;
  // The radians are narrowed to float first, so the float overloads of sin and cos are used. An
  // angle of 90 gives sin 1.
  const float pa = static_cast<float>(angle * kDegree), ta = static_cast<float>(slant * kDegree);
  return {std::sin(pa), std::cos(pa), std::sin(ta), std::cos(ta)};
}

bool ReadsWhole(const std::vector<uint8_t>& image, int x0, int y0, const PlateAngles& angles,
                std::vector<PlateCharacterBox> boxes) {
  // The frame header and the pixels sit together in the vector, so its data can be viewed as a
  // Frame.
  std::vector<uint8_t> copy = image;
  Frame* plate = reinterpret_cast<Frame*>(copy.data());
  MarkPlateSpecks(plate);
  // One row of kPlateClasses scores for each box.
  std::vector<int32_t> scores(boxes.size() * kPlateClasses, 0);
  ReadPlateCharacters(plate, x0, y0, angles, boxes.data(), static_cast<int>(boxes.size()), scores.data());
  // A single box read as the unreadable marker rejects the whole plate.
  if (std::any_of(boxes.begin(), boxes.end(),
                  [](const PlateCharacterBox& b) { return b.text == kPlateAlphabet[kUnreadable]; }))
    return false;
  // Bars or slats on a light body read as a row of strokes and nothing else:
  // a plate has characters other than strokes.
  return !std::all_of(boxes.begin(), boxes.end(),
                      [](const PlateCharacterBox& b) { return b.text == u'I' || b.text == u'1'; });
}

std::u16string TextInOrderOfX(PlateCharacterBox* boxes, int count) {
  std::u16string text;
  for (int n = 0; n < count; ++n) {
    int pick = -1;
    // Each round takes the smallest x still below 9999. The strict < keeps the earlier box on
    // ties, so x values 30, 10, 10 give boxes 1, 2, 0. This runs in count² steps and overwrites
    // the caller's x values.
    for (int i = 0; i < count; ++i)
      if (boxes[i].x < 9999.0f && (pick < 0 || boxes[i].x < boxes[pick].x)) pick = i;
    if (pick < 0) break;
    text += boxes[pick].text;
    boxes[pick].x = 9999.0f;
  }
  return text;
}

}  // namespace kelmar::plate
