// The Data Matrix reader. A run finds the solid L of the finder pattern in
// two families of scan lines (horizontal and vertical, one OpenMP section
// each), measures the symbol's sides and clock tracks, and reads the located
// symbols through codeword sampling, Reed-Solomon correction and decodation.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dm_codewords.h"
#include "dm_smoothing.h"
#include "dm_symbol.h"
#include "galois.h"
#include "method.h"

namespace dunsel {

// An edge segment linked across scan lines: first point, the point before
// the last, last point. A deleted segment has every coordinate -1.
struct LegSegment {
  int x0, x1, x2;
  int y0, y1, y2;
  bool risingFirst;
  bool linked;
  bool alive() const { return !(x0 == -1 && x1 == -1 && x2 == -1 && y0 == -1 && y1 == -1 && y2 == -1); }
  void erase() { x0 = x1 = x2 = y0 = y1 = y2 = -1; }
};

// Edge marks and sample positions of one family of scan lines, one row per
// line, and the segments found in them.
struct ScanFamily {
  int lines = 0;                                 // N
  int columns = 0;                               // C, the samples a line holds at most
  std::vector<int> lineCoord;                    // y0 (horizontal) or x0 (vertical) of each line
  double stepX = 1, stepY = 0;                   // unit direction the lines are walked in
  int minX = 0, minY = 0, maxX = -1, maxY = -1;  // bounds of the marks held
  std::vector<LegSegment> segments;
  size_t parts = 0;              // the last segments are parts kept from joins
  std::vector<int> tripleStart;  // first segment of each row triple, and the end
  // The marks of each line in column order by polarity (0 falling, 1
  // rising), reused by the passes; the columns that hold them as bits, from a
  // word before column 0 on; and each mark's place in its list, by column.
  struct Mark {
    int col, x, y;
  };
  std::array<std::vector<std::vector<Mark>>, 2> byPolarity;
  // A line read along a row or a column: the pixel of column c is `start` +
  // `step` c along it, at `fixed` across it; step 0 for other lines.
  struct Axis {
    bool row;
    int step, start, fixed;
  };
  std::vector<Axis> axes;
  int markWords = 0;  // per line and polarity
  std::vector<uint64_t> markBits;
  std::vector<int> markIndex;  // read only where a mark is
  const uint64_t* bitsOf(int polarity, int line) const {
    return markBits.data() + (static_cast<size_t>(polarity) * lines + line) * markWords;
  }
  const int* indexOf(int line) const { return markIndex.data() + static_cast<size_t>(line) * columns; }
  std::shared_ptr<void> scratch;        // the segment building's buffers, kept from run to run
  std::array<SampleSlot, 7> laneSlots;  // the scan's profiles of a batch's lines after the first
  std::vector<int> laneScratch;
};

// Where the step of an edge mark is missed, for every pixel the walks of
// both families can reach: a byte per pixel of the marks' bounds, each
// family's four bits (see EdgeMissBits) in a half. Where the vertical
// family's marks are many, its half is held transposed in an array of its
// own, so that its walks read along the array's rows as the horizontal
// family's do.
struct EdgeMissPlane {
  // Bytes before and after each array: walks that load a run of a row's
  // bytes at a time may read past the plane's first and last rows.
  static constexpr ptrdiff_t kPad = 128;
  int x0 = 0, y0 = 0, width = 0, depth = 0;
  bool transposed = false;      // the vertical family's half in `across`
  std::vector<uint8_t> bits;    // row by row: the horizontal family's half, and the vertical's if not transposed
  std::vector<uint8_t> across;  // column by column: the vertical family's half
  std::vector<std::vector<uint8_t>> bandRows;  // per thread: the vertical family's rows before they are turned
  // Null while the array is empty (a plane without pixels).
  uint8_t* rows() { return bits.empty() ? nullptr : bits.data() + kPad; }
  const uint8_t* rows() const { return bits.empty() ? nullptr : bits.data() + kPad; }
  uint8_t* columns() { return across.empty() ? nullptr : across.data() + kPad; }
  const uint8_t* columns() const { return across.empty() ? nullptr : across.data() + kPad; }
  uint8_t at(int x, int y) const {
    const uint8_t b = rows()[static_cast<size_t>(y - y0) * width + (x - x0)];
    return transposed ? b | columns()[static_cast<size_t>(x - x0) * depth + (y - y0)] : b;
  }
};

// Work of the location: the frames searched (the frame, a smoothed copy),
// pairs of a horizontal-scan and a vertical-scan segment tested, of them
// those whose extent was scanned, and the Ls the pairing made.
struct PairWork {
  int searches = 0;
  int64_t pairs = 0;
  int64_t extents = 0;
  int64_t ls = 0;
};

struct RunInputs;

// The corners the corner grid is laid on: as given, with the far corner
// moved, or with the legs turned too.
enum class CornerMoves { kNone, kFar, kLegs };

class CReadBarcode2D : public CMethod {
 public:
  bool Run(void* hostContext, intptr_t inputList, const void* inputNames, intptr_t outputList, const void* outputNames,
           int errLen, char16_t* errBuf) override;

  // The pairing work of the last run, summed over its passes.
  const PairWork& locationWork() const { return locationWork_; }

 private:
  friend struct DmLocation;
  bool LocateDataMatrix(void* ctx, const Frame* frame, TRectangularRegion* region, bool negative, int width, int depth,
                        bool showResults);
  // The valid candidates left after duplicates are removed, in turn; true
  // on the first read.
  bool TryValid(void* ctx, const Frame* frame, bool negative, bool showResults, int level);
  // Samples the candidate at the size its counts name; where it does not
  // read on narrow paper and `fewerToo`, at the sizes a little below.
  bool TryCandidate(void* ctx, const Frame* frame, SymbolCandidate& c, bool negative, bool showResults, int level,
                    bool fewerToo = true);
  // The sizes a little below the candidate's counts alone.
  bool TryFewerModulesOf(void* ctx, const Frame* frame, SymbolCandidate& c, bool negative, bool showResults, int level);
  // Samples the candidate at `size`, then on its fitted grid; true when the
  // codewords correct.
  bool SampleSize(const Frame* frame, const SymbolCandidate& c, const DmSize& size, bool negative);
  // The sizes a little below the candidate's counts; on a read, `c` and
  // `size` become those read.
  bool TryFewerModules(const Frame* frame, SymbolCandidate& c, const DmSize*& size, bool negative);
  // Samples `size` with the first s1 and s2 module centres of the tracks
  // dropped; read only with corrections to spare.
  bool TrySampleShifted(const Frame* frame, SymbolCandidate& c, const DmSize& size, int s1, int s2, bool negative);
  bool TryCornerGrid(void* ctx, const Frame* frame, SymbolCandidate& c, double minRanked, bool negative,
                     bool showResults, int level, CornerMoves moves = CornerMoves::kNone);
  bool Finish(void* ctx, SymbolCandidate& c, const DmSize& size, bool read, bool showResults, int level);
  void DrawOutline(void* ctx, const SymbolCandidate& c);

  std::unique_ptr<GaloisField> field_;
  CodewordReader codewordReader_;
  std::vector<uint8_t> codewords_;
  std::u16string decodedText_;
  int blockCount_ = 1;
  float legRatio_ = 0.15f;
  TRectangle outputRectangle_{};
  bool outputRectangleValid_ = false;
  float unusedErrorCorrection_ = 0, symbolContrast_ = 0, moduleWidthRatio_ = 0;
  int moduleThreshold_ = 0;
  PairWork locationWork_;

  std::array<ScanFamily, 2> families_;  // 0 horizontal scan lines, 1 vertical
  EdgeMissPlane misses_;
  std::vector<uint8_t> grey_;  // the plane's pixels and a margin, for its building
  std::vector<SymbolCandidate> candidates_;
  // Candidates on narrow paper that read nothing at their counted sizes, in
  // the order tried, for the sizes a little below once the pass's looks fail.
  std::vector<SymbolCandidate> fewerLater_;
  std::array<std::vector<SymbolCandidate>, 2> sided_;  // candidates after their sides, by look
  std::vector<SymbolCandidate> farCorners_;  // Ls on a paper strip, for the corner grid with the far corner moved
  std::array<int, 64> histogram_{};
  SmoothedFrame smoothed_;  // the noisy frame's second search
};

}  // namespace dunsel
