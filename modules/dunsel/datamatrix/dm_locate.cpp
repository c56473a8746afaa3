// The top of the location: the examination region, the two-section scan
// stages per pass, and the trying of the located symbols.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "dm_corner_grid.h"
#include "dm_decode.h"
#include "dm_grid.h"
#include "dm_location.h"
#include "frame/input_params.h"
#include "frame/run_args.h"
#include "frame/scan_span.h"
#include "frame/work_pool.h"
#include "reader2d.h"

namespace dunsel {

namespace {

// Runs body(0) and body(1), side by side where a helper is free and the
// frame is large enough to share; an exception of either is passed on after
// both.
template <class Body>
void TwoSections(int threads, Body body) {
  std::exception_ptr failure[2];
  frame::ForEach(2, 1, threads, [&](int i) {
    try {
      body(i);
    } catch (...) {
      failure[i] = std::current_exception();
    }
  });
  for (const std::exception_ptr& e : failure)
    if (e) std::rethrow_exception(e);
}

double Distance(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0); }

// The error correction codewords of a block left over after the errors of
// all blocks were corrected. Codewords sampled on a wrong grid or size with
// kGuessSpare or more to spare correct by chance less than once in 2^48.
double SpareCorrection(const DmSize& size, float unusedErrorCorrection) {
  return static_cast<double>(size.ecCodewords) / size.blocks - (1 - unusedErrorCorrection) * size.ecCodewords;
}
constexpr double kGuessSpare = 6;

}  // namespace

bool CReadBarcode2D::LocateDataMatrix(void* ctx, const Frame* frame, TRectangularRegion* hostRegion, bool negative,
                                      int width, int depth, bool showResults) {
  blockCount_ = 1;
  ++locationWork_.searches;
  TRectangularRegion region{width * 0.5, depth * 0.5, static_cast<double>(width), static_cast<double>(depth), 0.0};
  if (hostRegion) {
    // The region's angle is folded into the first quadrant's neighbourhood in
    // the host's own record, exchanging the sides for quarter turns.
    double& a = hostRegion->angle;
    if (a > 135 && a < 225) {
      a -= 180;
    } else if ((a >= 45 && a < 135) || (a >= 225 && a <= 315)) {
      a -= a < 135 ? 90 : 270;
      const float oldWidth = static_cast<float>(hostRegion->width);
      hostRegion->width = hostRegion->height;
      hostRegion->height = oldWidth;
    }
    region = *hostRegion;
    // Lines spread over a region far past the frame would mostly miss it.
    if (frame::RegionHoldsFrame(frame, region))
      region = {width * 0.5, depth * 0.5, static_cast<double>(width), static_cast<double>(depth), 0.0};
  }
  // The first profiles hold a line's part in the frame; longer lines grow
  // their slot as they are walked.
  const int profileLength =
      frame::TruncateToInt(std::min(std::max(region.width, region.height), static_cast<double>(width) + depth)) + 1;
  if (slotCount() < 2) MakeSlots(2, std::max(profileLength, 1));
  for (int s = 0; s < 2; ++s)
    if (slot(s).capacity() < profileLength) slot(s).Resize(profileLength);
  const int level = GetDrawingLevel(ctx);
  SideLineMemo sides;
  const LocateContext lc{frame, &region, width, depth, negative, legRatio_, true, &sides};
  const int threads = frame::ThreadsFor(static_cast<long>(width) * depth);

  TwoSections(threads, [&](int d) { ScanEdgeMatrix(families_[static_cast<size_t>(d)], slot(d), lc, d); });
  // The region's part in the frame, as the scan matrices hold it.
  const PassBudget budget =
      BudgetOfRegion(static_cast<int64_t>(families_[kHorizontal].columns - 1) * (families_[kVertical].columns - 1));
  BuildEdgeMisses(frame, families_, grey_, misses_);
  std::vector<uint8_t> retry;  // per candidate: 1 tracks to walk again, 2 valid before that
  std::vector<LegPair> offSquare;
  for (int k = 1; k <= 3; ++k) {
    bool found[2] = {false, false};
    TwoSections(threads, [&](int d) { found[d] = BuildLegSegments(families_[static_cast<size_t>(d)], d, k, misses_); });
    if (!found[0] || !found[1]) return false;
    TwoSections(threads, [&](int d) {
      ScanFamily& f = families_[static_cast<size_t>(d)];
      KeepLongestSegments(f, budget.segments);
      JoinLegSegments(f, d, 7 * k);
    });
    candidates_.clear();
    offSquare.clear();
    const PairWork work = PairFinderLegs(families_[kHorizontal], families_[kVertical], slot(0), lc, budget.extents,
                                         candidates_, &offSquare);
    locationWork_.pairs += work.pairs;
    locationWork_.extents += work.extents;
    // The candidates from `from` on, read in rounds; true on the first read.
    auto readFrom = [&](size_t from) {
      fewerLater_.clear();
      // A second look when the pass read nothing: its Ls whose first clock
      // track counted modules, every side and leg fitted to all the edge
      // points on it. A side through two edge points turns with their pixel
      // of jitter, so far under noise that a corner or the far modules are
      // missed; the first look stays as it was, so what it reads is read as
      // before, and an L whose track shows no modules (most in a texture or a
      // photograph) costs nothing more.
      // Both looks again when they read nothing, with a clock track edge any
      // step of the line: edges crossing the line's middle grey skip a step of
      // noise in the margin that splits a run, but at small blurred modules
      // the track's own edges may fall short of that grey.
      // The sides of each look do not depend on the edge rule: the second
      // round takes them from the first, whose candidates are kept as they
      // were before their tracks.
      for (size_t n = 0; n < candidates_.size(); ++n) {
        SymbolCandidate& c = candidates_[n];
        if (n < from) {
          c.valid = false;  // tried before
          continue;
        }
        c.found = c.valid;
        // An extent taken from the legs is a weaker sign of a symbol: a
        // texture gives such Ls too.
        locationWork_.ls += c.found && !c.pastLegs;
      }
      for (const bool midGrey : {true, false}) {
        LocateContext edges = lc;
        edges.midGrey = midGrey;
        for (const bool fitted : {false, true}) {
          std::vector<SymbolCandidate>& sided = sided_[fitted ? 1 : 0];
          if (midGrey) sided.resize(candidates_.size());
          retry.resize(candidates_.size());
          for (size_t n = from; n < candidates_.size(); ++n) {
            SymbolCandidate& c = candidates_[n];
            const bool wanted = fitted ? c.tracked : c.found;
            if (midGrey) {
              c.valid = wanted;
              if (wanted) RefineSides(c, families_[kHorizontal], families_[kVertical], slot(0), edges, fitted);
              sided[n] = c;
              sided[n].fitted = wanted && fitted;  // marks fitted sides made
            } else if (!wanted) {
              c.valid = false;
            } else if (!fitted || sided[n].fitted) {
              c = sided[n];
            } else {
              c.valid = true;
              RefineSides(c, families_[kHorizontal], families_[kVertical], slot(0), edges, fitted);
            }
            retry[n] = 0;
            if (!c.valid) continue;
            RefineTracks(c, slot(0), edges);
            retry[n] = TracksWorthRetry(c);
            // The first look's track line, kept for the far corner's second try.
            if (midGrey && !fitted) sided[n].firstTrack = c.tracked;
          }
          if (TryValid(ctx, frame, negative, showResults, level)) return true;
          // Tracks walked again only when the others read nothing: a
          // photograph's Ls on narrow paper need it as often as a label's.
          if (std::find(retry.begin() + static_cast<std::ptrdiff_t>(from), retry.end(), 1) == retry.end()) continue;
          for (size_t n = from; n < candidates_.size(); ++n) {
            SymbolCandidate& c = candidates_[n];
            if (!retry[n]) {
              retry[n] = c.valid ? 2 : 0;
              c.valid = false;
            } else {
              RetryTracks(c, slot(0), edges);
            }
          }
          if (TryValid(ctx, frame, negative, showResults, level)) return true;
          for (size_t n = from; n < candidates_.size(); ++n)
            candidates_[n].valid = candidates_[n].valid || retry[n] == 2;
        }
      }
      for (SymbolCandidate& c : fewerLater_)
        if (TryFewerModulesOf(ctx, frame, c, negative, showResults, level)) return true;
      return false;
    };
    if (readFrom(0)) return true;
    // The pairs placed only with the room of an L off square are scanned
    // after the others have read nothing: a photograph gives many of them.
    if (!offSquare.empty()) {
      const size_t first = candidates_.size();
      locationWork_.extents += PairFinderLegs(families_[kHorizontal], families_[kVertical], slot(0), lc,
                                              budget.extents - work.extents, candidates_, nullptr, &offSquare)
                                   .extents;
      if (candidates_.size() > first && readFrom(first)) return true;
    }
    // A far side walked in from the region's edge may stop on the ground
    // right past a module of paper, its corner several modules off, so that
    // the tracks name no size: the Ls with the paper's strip whose first
    // look found a track line take their far corner again from where the
    // clock tracks, walked from the legs' ends, stop alternating.
    for (size_t n = 0; n < candidates_.size(); ++n) {
      const SymbolCandidate& sided = sided_[0][n];
      if (!sided.valid || !sided.firstTrack || !sided.narrowPaper) continue;
      double corners[2][2];
      const int moved = FarCornersFromTracks(sided, slot(0), lc, corners);
      for (int m = 0; m < moved; ++m) {
        SymbolCandidate c = sided;
        MoveFarCorner(c, corners[m]);
        RefineTracks(c, slot(0), lc);
        if (TracksWorthRetry(c)) RetryTracks(c, slot(0), lc);
        if (c.valid && TryCandidate(ctx, frame, c, negative, showResults, level)) return true;
        if (TryCornerGrid(ctx, frame, c, 0.6, negative, showResults, level)) return true;
      }
    }
    // Last, the Ls whose sides met in four corners but whose clock tracks
    // did not count or did not correct (a track tilted away from the camera,
    // its modules shrinking along it, or broken by JPEG blocks): each size
    // the corners allow is tried on their grid. Where the sides through two
    // edge points did not meet square, the sides fitted to all of them may.
    // Where they met, their grid is tried too after the fitted one's, if
    // its tracks alternate nearly throughout before it is fitted: on paper
    // a module or two wide the fitted sides may lean on the ground's edges
    // while the two edge points lie on the symbol's.
    farCorners_.clear();
    for (size_t n = 0; n < candidates_.size(); ++n) {
      const bool sidesMet = sided_[0][n].valid;
      if (!sidesMet && !candidates_[n].found) continue;
      SymbolCandidate c = sided_[1][n].fitted ? sided_[1][n] : sided_[0][n];
      if (!c.fitted) {
        SymbolCandidate refit = candidates_[n];
        refit.valid = true;
        if (RefineSides(refit, families_[kHorizontal], families_[kVertical], slot(0), lc, true))
          c = refit;
        else if (!sidesMet)
          continue;
      }
      if (TryCornerGrid(ctx, frame, c, 0.6, negative, showResults, level)) return true;
      if (c.narrowPaper && FarCornerSizesFit(c)) farCorners_.push_back(c);
      if (sidesMet && c.fitted && TryCornerGrid(ctx, frame, sided_[0][n], 0.85, negative, showResults, level))
        return true;
    }
    // Last of all, where the finder saw the paper strip, the sizes whose
    // tracks did not alternate on those corners with the far corner moved:
    // the sides walked from the region's edge may meet a module or two off
    // the symbol's corner. Then, where the extent was taken from the legs
    // and a leg's segment ran on past the symbol along the ground, its dark
    // run ending short of it, the legs trimmed back to their runs, with the
    // far corner as given and moved. Then the legs turned to their sharpest
    // edges: blur and JPEG blocks at a leg's end turn its fitted side.
    for (SymbolCandidate& c : farCorners_) {
      if (TryCornerGrid(ctx, frame, c, 0.6, negative, showResults, level, CornerMoves::kFar)) return true;
      if (c.pastLegs && TrimLegsToDarkRuns(c, slot(0), lc)) {
        if (TryCornerGrid(ctx, frame, c, 0.6, negative, showResults, level)) return true;
        if (!FarCornerSizesFit(c)) continue;
        if (TryCornerGrid(ctx, frame, c, 0.6, negative, showResults, level, CornerMoves::kFar)) return true;
      }
      if (TryCornerGrid(ctx, frame, c, 0.6, negative, showResults, level, CornerMoves::kLegs)) return true;
    }
  }
  return false;
}

bool CReadBarcode2D::TryValid(void* ctx, const Frame* frame, bool negative, bool showResults, int level) {
  RemoveDuplicateCandidates(candidates_, frame);
  // The search ends with the first symbol read. The sizes below a
  // candidate's counts are sampled only when every look of the pass read
  // nothing at the counted sizes: a photograph's Ls on narrow paper need
  // them as often as a label's.
  for (SymbolCandidate& c : candidates_)
    if (c.valid && TryCandidate(ctx, frame, c, negative, showResults, level, false)) return true;
  for (const SymbolCandidate& c : candidates_)
    if (c.valid && c.narrowPaper) fewerLater_.push_back(c);
  return false;
}

bool CReadBarcode2D::TryCandidate(void* ctx, const Frame* frame, SymbolCandidate& c, bool negative, bool showResults,
                                  int level, bool fewerToo) {
  // The second track counts the rows, the first the columns.
  const DmSize* size = FindSymbolSize(c.modules2, c.modules1);
  if (!size) return false;
  outputRectangleValid_ = false;
  moduleThreshold_ = ModuleThreshold(frame, c.region, histogram_);
  bool read = SampleSize(frame, c, *size, negative);
  // A size taken below the counts is a guess, read only with corrections
  // to spare.
  if (read && c.sizeBelow && SpareCorrection(*size, unusedErrorCorrection_) < kGuessSpare) read = false;
  if (!read && fewerToo && c.narrowPaper) read = TryFewerModules(frame, c, size, negative);
  return Finish(ctx, c, *size, read, showResults, level);
}

bool CReadBarcode2D::TryFewerModulesOf(void* ctx, const Frame* frame, SymbolCandidate& c, bool negative,
                                       bool showResults, int level) {
  const DmSize* size = FindSymbolSize(c.modules2, c.modules1);
  if (!size) return false;
  outputRectangleValid_ = false;
  moduleThreshold_ = ModuleThreshold(frame, c.region, histogram_);
  return TryFewerModules(frame, c, size, negative) && Finish(ctx, c, *size, true, showResults, level);
}

bool CReadBarcode2D::SampleSize(const Frame* frame, const SymbolCandidate& c, const DmSize& size, bool negative) {
  blockCount_ = size.blocks;
  CodewordSample sample;
  const bool sampled = codewordReader_.Read(frame, c, size, negative, moduleThreshold_, codewords_, sample);
  symbolContrast_ = sample.contrast;
  moduleWidthRatio_ = sample.widthRatio;
  bool read = sampled && CorrectReedSolomon(*field_, codewords_, size, unusedErrorCorrection_);
  // Under perspective the rows and columns converge: the symbol is sampled
  // again on the projective grid that its corners and clock tracks fit.
  ModuleGrid grid;
  if (!read && sampled && FitModuleGrid(c, size, grid)) {
    codewordReader_.Read(frame, c, size, negative, moduleThreshold_, codewords_, sample, &grid);
    read = CorrectReedSolomon(*field_, codewords_, size, unusedErrorCorrection_);
  }
  return read;
}

bool CReadBarcode2D::TryFewerModules(const Frame* frame, SymbolCandidate& c, const DmSize*& size, bool negative) {
  // Paper a module wide before a board or stripes: a track's line may run
  // on at either end into a ground that alternates as a track does, or a
  // run split inside may end its count early. The sizes up to two modules
  // below the counts, then below the runs the module centres came from, are
  // sampled, fewest below first, with the runs over the size dropped from
  // either end of the track.
  const int counts[2][2] = {{c.modules1 + c.extra1, c.modules2 + c.extra2}, {c.columnPoints + 1, c.rowPoints + 1}};
  for (int k = 0; k < 2; ++k) {
    const int counted1 = counts[k][0], counted2 = counts[k][1];
    if (k == 1 && counted1 == counts[0][0] && counted2 == counts[0][1]) break;
    for (int d = 0; d <= 2 * kMaxExtraRuns; ++d)
      for (int d1 = std::max(0, d - kMaxExtraRuns); d1 <= std::min(d, kMaxExtraRuns); ++d1) {
        const int d2 = d - d1;
        const DmSize* fewer = FindSymbolSize(counted2 - d2, counted1 - d1);
        if (!fewer) continue;
        for (int s1 = 0; s1 <= d1; ++s1)
          for (int s2 = 0; s2 <= d2; ++s2)
            if ((fewer != size || s1 > 0 || s2 > 0) && TrySampleShifted(frame, c, *fewer, s1, s2, negative)) {
              size = fewer;
              return true;
            }
      }
  }
  return false;
}

bool CReadBarcode2D::TrySampleShifted(const Frame* frame, SymbolCandidate& c, const DmSize& size, int s1, int s2,
                                      bool negative) {
  SymbolCandidate t = c;
  std::copy(c.columnX.begin() + s1, c.columnX.end(), t.columnX.begin());
  std::copy(c.columnY.begin() + s1, c.columnY.end(), t.columnY.begin());
  std::copy(c.rowX.begin() + s2, c.rowX.end(), t.rowX.begin());
  std::copy(c.rowY.begin() + s2, c.rowY.end(), t.rowY.begin());
  t.columnPoints -= s1;
  t.rowPoints -= s2;
  if (!SampleSize(frame, t, size, negative) || SpareCorrection(size, unusedErrorCorrection_) < kGuessSpare)
    return false;
  t.modules1 = size.cols;
  t.modules2 = size.rows;
  c = t;
  return true;
}

bool CReadBarcode2D::TryCornerGrid(void* ctx, const Frame* frame, SymbolCandidate& c, double minRanked, bool negative,
                                   bool showResults, int level, CornerMoves moves) {
  std::array<GridGuess, 2> guesses;
  const bool rectangles = legRatio_ < 0.5f;
  const int found =
      moves == CornerMoves::kNone
          ? GuessGridSizes(frame, c, negative, rectangles, minRanked, 0.8, guesses)
          : GuessFarCornerSizes(frame, c, negative, rectangles, minRanked, 0.8, guesses, moves == CornerMoves::kLegs);
  for (int g = 0; g < found; ++g) {
    const GridGuess& guess = guesses[static_cast<size_t>(g)];
    const DmSize& size = *guess.size;
    SymbolCandidate t = c;
    std::copy(guess.cornerX, guess.cornerX + 4, t.cornerX);
    std::copy(guess.cornerY, guess.cornerY + 4, t.cornerY);
    t.modules1 = size.cols;
    t.modules2 = size.rows;
    t.columnPoints = size.cols;
    t.rowPoints = size.rows;
    t.darkWidth = guess.dark;
    t.lightWidth = guess.light;
    for (int k = 0; k < size.cols; ++k) {
      double x, y;
      guess.grid.map(k + 0.5, size.rows - 0.5, x, y);
      t.columnX[static_cast<size_t>(k)] = static_cast<float>(x);
      t.columnY[static_cast<size_t>(k)] = static_cast<float>(y);
    }
    for (int k = 0; k < size.rows; ++k) {
      double x, y;
      guess.grid.map(size.cols - 0.5, k + 0.5, x, y);
      t.rowX[static_cast<size_t>(k)] = static_cast<float>(x);
      t.rowY[static_cast<size_t>(k)] = static_cast<float>(y);
    }
    blockCount_ = size.blocks;
    moduleThreshold_ = ModuleThreshold(frame, t.region, histogram_);
    CodewordSample sample;
    codewordReader_.Read(frame, t, size, negative, moduleThreshold_, codewords_, sample, &guess.grid, guess.threshold);
    symbolContrast_ = sample.contrast;
    moduleWidthRatio_ = sample.widthRatio;
    if (CorrectReedSolomon(*field_, codewords_, size, unusedErrorCorrection_)) {
      c = t;
      return Finish(ctx, c, size, true, showResults, level);
    }
  }
  return false;
}

bool CReadBarcode2D::Finish(void* ctx, SymbolCandidate& c, const DmSize& size, bool read, bool showResults, int level) {
  // A patch of one grey samples to codewords all zero, which every
  // Reed-Solomon code holds; no symbol has them (zero is no codeword).
  if (read &&
      std::all_of(codewords_.begin(), codewords_.begin() + size.dataCodewords(), [](uint8_t v) { return v == 0; }))
    read = false;
  if (!read) {
    if (showResults) DrawOutline(ctx, c);
    outputRectangle_ = TRectangle{};
    return false;
  }
  decodedText_.clear();
  DecodeDataCodewords(codewords_.data(), size.dataCodewords(), decodedText_);
  outputRectangleValid_ = true;

  const double a = std::atan2(c.cornerY[1] - c.cornerY[0], c.cornerX[1] - c.cornerX[0]);
  if (showResults) {
    DrawOutline(ctx, c);
    const TColor colour = GetDrawColor(ctx, 1);
    const double degrees = a * 180.0 / M_PI;
    if (level >= 1) {
      char label[32];
      const int n = std::snprintf(label, sizeof label, "(%d,%d)", c.modules1, c.modules2);
      const std::u16string text(label, label + n);
      DrawString(ctx, static_cast<int>(text.size()) - 1, text.c_str(), c.cornerX[2] - 15 * std::sin(a),
                 c.cornerY[2] + 15 * std::cos(a), 0.0, degrees, colour);
    }
    if (level >= 2 && !decodedText_.empty()) {
      DrawString(ctx, static_cast<int>(decodedText_.size()) - 1, decodedText_.c_str(), c.cornerX[0] + 25 * std::sin(a),
                 c.cornerY[0] - 25 * std::cos(a), 0.0, degrees, colour);
    }
  }
  // Centre of the clock sides' and the legs' ends; the width runs along
  // corner 0 to corner 1, with the leg and the clock side parallel to it.
  const double* s = c.clockSides;
  const int* o = c.outline;
  double cx = 0, cy = 0;
  for (int k = 0; k < 4; ++k) {
    cx += s[2 * k] + o[2 * k];
    cy += s[2 * k + 1] + o[2 * k + 1];
  }
  const double legI = Distance(o[0], o[1], o[2], o[3]), legJ = Distance(o[4], o[5], o[6], o[7]);
  const double side1 = Distance(s[0], s[1], s[2], s[3]), side2 = Distance(s[4], s[5], s[6], s[7]);
  const bool corner1OnJ = c.orientation == 1 || c.orientation == 3;
  const double alongI = (legI + side1) / 2, alongJ = (legJ + side2) / 2;
  outputRectangle_ =
      TRectangle{cx / 8, cy / 8, corner1OnJ ? alongJ : alongI, corner1OnJ ? alongI : alongJ, a * 180.0 / M_PI};
  return true;
}

void CReadBarcode2D::DrawOutline(void* ctx, const SymbolCandidate& c) {
  const TColor colour = GetDrawColor(ctx, 2);
  const double thickness = GetDrawThickness(ctx, 3);
  const double* s = c.clockSides;
  const int* o = c.outline;
  DrawLine(ctx, s[0], s[1], s[2], s[3], thickness, colour);
  DrawLine(ctx, s[4], s[5], s[6], s[7], thickness, colour);
  DrawLine(ctx, o[0], o[1], o[2], o[3], thickness, colour);
  DrawLine(ctx, o[4], o[5], o[6], o[7], thickness, colour);
}

}  // namespace dunsel
