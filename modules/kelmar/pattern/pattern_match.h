// CPatternMatch: "pattern_match_monochrome" (method 0) and
// "pattern_match_color" (method 1), finding a pattern turned within an
// allowed range of angles.
//
// The object keeps the pattern model between runs: 32-bin histograms of the
// pattern, three random sample sets with their offsets at every coarse angle,
// the statistics of each set and the angle tables. The model is rebuilt only
// when the pattern's stamp or the angle parameters change.
//
// A run cuts the search region's lines into bands of a fixed size, which the
// threads take in turn; every scanStep-th point of each line is evaluated
// with a three-stage search: coarse angles with set 1, a hill climb over
// positions and neighbouring coarse angles with set 2, then fine angles with
// set 3. The first two stages score box means of frame and pattern, so that
// a copy between their points and angles still scores near its own. A candidate that passes is placed and scored on the
// correlation of all its pattern pixels, so that its place and score do not hang on the sample points or on which climb
// got there. Each band keeps its own marks over (coarse angle, pixel), so that points are not evaluated twice and the
// surroundings of a match are not searched again, and its own table of at
// most 50 matches; the tables are merged in band order. The answer is then
// the same at every thread count.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <string_view>
#include <vector>

#include "catalogue.h"
#include "frame/work_pool.h"
#include "match.h"
#include "pattern/band_marks.h"
#include "pattern/partition.h"
#include "pattern/place_scores.h"
#include "pattern/score_memo.h"

namespace kelmar {

struct MatchRecord {
  int32_t x = 0, y = 0;  // pattern centre in the input frame
  int32_t angle = 0;     // degrees
  float score = 0;
};

// The best `kCapacity` matches met, no two nearer each other than the merge
// reach.
struct MatchTable {
  static constexpr int kCapacity = 50;
  MatchRecord records[kCapacity];
  int count = 0;

  // A match near one at least as good is that one found again; otherwise it
  // takes the place of every weaker neighbour (the first holds it, the others
  // go). A full table lets a better match in for its weakest record. True
  // when it was taken as a new record.
  bool Add(const MatchRecord& m, int64_t nearLimit);
  bool full() const { return count >= kCapacity; }
};

class CPatternMatch : public CMatch {
 public:
  explicit CPatternMatch(uint32_t methodIndex) : CMatch(methodIndex) {}
  bool Run(const frame::RunArgs& args) override;

  static constexpr int kMaxResults = MatchTable::kCapacity;

 private:
  struct Inputs;
  struct OffsetBox {
    int dxMin = 0, dxMax = 0, dyMin = 0, dyMax = 0;
  };
  // One thread's fine-angle offsets, and the band it walks: its point gate,
  // marks and matches.
  struct alignas(64) Scratch {
    std::vector<int32_t> fineOffsets;  // per fine index: x row, then y row
    std::vector<ptrdiff_t> fineBytes;  // per fine index: byte offsets
    std::vector<OffsetBox> fineBoxes;
    std::vector<uint8_t> fineReady;
    int fineBase = INT_MIN;  // the coarse angle index those are ready for
    // Every pattern pixel turned by a few angles, as byte offsets: a
    // refinement steps between neighbouring whole degrees.
    struct Turned {
      int angle = INT_MIN;
      std::vector<int32_t> bytes;
      OffsetBox box;
    };
    static constexpr int kTurnedSlots = 4;
    Turned turned[kTurnedSlots];
    int nextTurned = 0;
    std::vector<uint8_t> refineSeen;  // the places and turns a refinement tried
    int leadChannel = 0;              // the colour channel a climb's score tries first
    int lineCounter = 0;
    BandMarks marks;
    MatchTable* found = nullptr;
  };
  // A match refined on every pattern pixel.
  struct Refined {
    int x, y, angle;
    double score;
  };

  // Model (pattern_model.cpp).
  std::u16string_view BuildModel(const Frame* pattern, bool patternChanged, int threads);
  void BuildAngleTables();
  void BuildExtentTables(int regionAngle);
  void ReadPatternPixels(const Frame* pattern);  // histograms and the kept pixels
  bool GreyPoints() const;                       // colour sets whose every point has R = G = B
  int CoarseRadius(const uint8_t* data, int stride, int bpp) const;
  double WorstSelfScore(const uint8_t* smooth, int stride, int bpp, float turn) const;
  void PrepareOffsets();

  // Search (pattern_search.cpp).
  void SearchBands(Scratch& s, frame::Chunks& bands);
  void SearchBand(Scratch& s, int band);
  bool LineAt(int i, TLine* line) const;
  void SmoothFrame(int processors);
  static bool EvaluatePoint(void* user, int x, int y, unsigned value);
  bool Evaluate(Scratch& s, int x, int y);
  Refined Refine(Scratch& s, int x, int y, int angle) const;
  bool Better(const Refined& l, const Refined& r) const;
  const Scratch::Turned& TurnPattern(Scratch& s, int degrees) const;
  double FullScore(const int32_t* turned, int x, int y) const;
  double PlaceScore(Scratch& s, int x, int y, int degrees) const;
  bool InRegion(int x, int y) const;
  bool Fits(int x, int y, int r) const;
  OffsetBox TurnedCorners(float sn, float cs) const;
  float Score(int set, const ptrdiff_t* offsets, int x, int y, bool stageOneTests, bool* skipNext) const;
  BoundedScore ClimbScore(int set, const ptrdiff_t* offsets, int x, int y, float bar, int* lead) const;
  static constexpr uint64_t kNoMemo = ~uint64_t{0};
  uint64_t MemoKey(int stage, int turn, int x, int y) const;
  float MemoScore(Scratch& s, uint64_t key, float bar, int set, const ptrdiff_t* offsets, int x, int y) const;
  int64_t MergeReach2() const;
  void Store(Scratch& s, const MatchRecord& m, int coarseIndex);
  void MarkSurroundings(Scratch& s, const MatchRecord& m, int coarseIndex);

  // Run (pattern_match.cpp).
  void Search(int processors);
  void WriteOutputs(const frame::RunArgs& a, int n, const Inputs& in);
  void Draw(const frame::RunArgs& a, int n, const Inputs& in);

  bool colour() const { return methodIndex() == kPatternMatchColor; }
  int angleCount() const { return (angleEnd_ - angleStart_) / coarseStep_ + 1; }

  // ---- Model, kept between runs ----
  std::vector<int32_t> sets_[3];
  // Sets 1 and 2's values taken from the pattern's box means (radius
  // coarseRadius_), which stages 1 and 2 score against the frame's.
  std::vector<int32_t> coarseValues_[2];
  int counts_[3] = {0, 0, 0};
  int32_t histGrey_[32] = {}, histRed_[32] = {}, histGreen_[32] = {}, histBlue_[32] = {};
  int32_t patternPixelCount_ = 0;
  float colourDeviations_[9] = {};  // set-major: set k, channel c at 3k + c
  float greyDeviations_[3] = {};
  int32_t colourMeans_[9] = {};  // channel-major: channel c, set k at 3c + k
  int32_t greyMeans_[3] = {};
  uint32_t patternSums_[3][3] = {};  // per set, the sum of each channel's values (grey: channel 0)
  // The grey values each set scores against (sets 1 and 2: box means), as
  // 16-bit ints for the packed sums; empty for a colour model.
  std::vector<int16_t> greyValues_[3];
  // A colour model's values for each set, laid out for ColourSums; empty
  // for a grey one.
  std::vector<int16_t> colourLanes_[3];
  // Every counted pattern pixel: its offset from the centre and its values
  // (grey: channel 0), with each channel's sum and sum of squares.
  std::vector<int32_t> fullDx_, fullDy_;
  std::vector<uint8_t> fullValues_[3];
  int64_t fullSums_[3] = {}, fullSquares_[3] = {};
  int cachedAngleStart_ = INT_MIN, cachedAngleEnd_ = INT_MIN;
  int cachedCoarseStep_ = 0, cachedFineStep_ = 0;
  float cachedSpeed_ = -1;
  int32_t patternStamp_ = -1;
  bool modelValid_ = false;
  std::vector<int32_t> sinTable_, cosTable_, rotatedWidths_, rotatedHeights_;
  // The pixels the pattern covers turned by each coarse angle, as offsets
  // from its centre, for the fit test; set by each run.
  std::vector<OffsetBox> fitBoxes_;
  int minRotatedWidth_ = 0, minRotatedHeight_ = 0;

  // ---- One run ----
  const uint8_t* inputData_ = nullptr;
  const Frame* inputFrame_ = nullptr;
  int inputWidth_ = 0, inputHeight_ = 0, inputBpp_ = 0;
  ptrdiff_t inputStride_ = 0;
  int patternWidth_ = 0, patternHeight_ = 0;
  TRectangularRegion searchRegion_{};
  int lineCount_ = 0, scanStep_ = 1, maxResults_ = 1;
  int lower360_ = 0, upper_ = 0;  // unrounded angle bounds, the lower plus 360
  int angleStart_ = 0, angleEnd_ = 0, coarseStep_ = 5, fineStep_ = 1;
  float preselectThreshold_ = 0, minScore_ = 0.7f, speed_ = 0.5f;
  // Byte offsets of sets 1 and 2 at every coarse angle, and set 3's angle-0
  // offsets; each with its extent, so that no sample is read off the frame.
  std::vector<ptrdiff_t> byteOffsets_[2];
  std::vector<OffsetBox> offsetBoxes_[2];
  int lowestRow_[2] = {0, 0};  // the furthest row down a sample of sets 1 and 2 lies, at any angle

  std::vector<Scratch> scratch_;
  // Scores of this run, shared by its workers: stages 2 and 3's sampled
  // ones, and the refinements' full ones.
  ScoreMemo memo_;
  mutable PlaceScores placeScores_;
  // Where a climb may go: anywhere in the region, past its band's lines.
  RegionBounds regionBounds_;
  int bandLines_ = 1, bandCount_ = 0;
  // Box radii of stage 1 (wide enough for copies between its points and
  // angles) and of stage 2's climb; part of the model.
  int coarseRadius_ = 0, climbRadius_ = 0;
  // The share of the preselect threshold that stage 1 asks for.
  float stageOneShare_ = 1;
  std::vector<uint8_t> smoothFrame_;    // the frame's box means where stage 2 reads
  std::vector<uint8_t> stageOneFrame_;  // and where stage 1 does, when its radius differs
  const uint8_t* coarseData_ = nullptr;
  const uint8_t* stageOneData_ = nullptr;
  std::vector<MatchTable> bandTables_;
  MatchRecord results_[kMaxResults];
  int resultCount_ = 0;
};

}  // namespace kelmar
