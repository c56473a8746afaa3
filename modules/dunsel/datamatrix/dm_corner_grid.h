// A symbol read from its four corners alone, where its clock tracks did not
// count: every size the corners' shape allows is laid on the projective
// grid of the corners, and the sizes whose clock tracks alternate there are
// fitted to the finder and the tracks and handed to error correction.
#pragma once

#include <array>

#include "dm_grid.h"
#include "dm_symbol.h"
#include "talvix.h"

namespace dunsel {

struct GridGuess {
  const DmSize* size = nullptr;
  float cornerX[4] = {}, cornerY[4] = {};  // moved onto the symbol's finder and tracks
  ModuleGrid grid{};
  double threshold[3] = {};  // grey between dark and light: [0] + [1] u + [2] v
  int dark = 0, light = 0;   // samples along the first track each side of the threshold, 8 a module
  double agreement = 0;      // share of the clock tracks' module steps that alternate, the worse track's
};

// Up to `out.size()` sizes, best first, whose clock tracks alternate on at
// least `minRanked` of their module steps on the corners as given and on
// `minAgreement` once the grid is fitted; the number found. Rectangles only
// when `rectangles`.
int GuessGridSizes(const Frame* frame, const SymbolCandidate& c, bool negative, bool rectangles, double minRanked,
                   double minAgreement, std::array<GridGuess, 2>& out);

// Sizes of at least this many modules a side, at this many pixels a module
// or more, are looked at with the far corner moved: the best of its moves
// alternates by chance on shorter tracks, and a text's strokes give smaller
// Ls.
constexpr int kFarCornerMinModules = 14;
constexpr double kFarCornerMinPitch = 3;

// Whether each side leaves room for such a size.
bool FarCornerSizesFit(const SymbolCandidate& c);

// GuessGridSizes for the sizes whose tracks fell short of `minRanked` on the
// corners as given, with the far corner moved up to two modules to where
// they alternate most. With `turnLegs`, on the corners with each leg turned
// about the vertex to where its outer edge is sharpest, every size (none
// where the legs do not turn).
int GuessFarCornerSizes(const Frame* frame, const SymbolCandidate& c, bool negative, bool rectangles, double minRanked,
                        double minAgreement, std::array<GridGuess, 2>& out, bool turnLegs = false);

}  // namespace dunsel
