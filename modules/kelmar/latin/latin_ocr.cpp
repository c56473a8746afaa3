// The run of the Latin reader: inputs and their corrections, the region and
// threshold, the output frame, segmentation and the character-set presets.
#include "latin/latin_ocr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/image_stats.h"
#include "frame/input_params.h"
#include "frame/module_frame.h"
#include "frame/run_args.h"

namespace kelmar {

namespace {

enum Input { kInFrame = 0, kInRegion, kInThreshold, kInSelection, kInNegative, kInShow };

constexpr std::u16string_view kNoLetters = u"No letters segmented in the frame";

// Threshold input as a level 1..254; -1 when missing (automatic).
int ThresholdIn(const frame::RunArgs& a) {
  const frame::ParamName name = frame::InputName(a, kInThreshold);
  double* p = nullptr;
  if (!name.ok || !GetNumber(a.ctx, 63, name.c_str(), 0, &p) || !p) return -1;
  // A NaN input is caught by the second test, because every comparison with NaN is false, so it
  // becomes level 1. Testing before the cast keeps huge values out of the int conversion.
  const double value = *p, scaled = value * 255.0;
  int level;
  // Compared before the conversion, which would overflow far outside 0..1.
  if (scaled >= 255.0) {
    level = 254;
    frame::WarnRealParameterCorrected(a.ctx, 63, name.c_str(), value, 0.996f);
  } else if (!(scaled >= 1.0)) {
    level = 1;
    frame::WarnRealParameterCorrected(a.ctx, 63, name.c_str(), value, 0.004f);
  } else {
    // Truncation: 0.5 gives 127.5, so level 127. 0.002 gives 0.51 and falls to the branch above,
    // with level 1.
    level = static_cast<int>(scaled);
  }
  frame::WarnArrayInput(a.ctx, 63, name.c_str());
  return level;
}

int SelectionIn(const frame::RunArgs& a) {
  const frame::ParamName name = frame::InputName(a, kInSelection);
  double* p = nullptr;
  // A missing input means selection 0.
  if (!name.ok || !GetNumber(a.ctx, 63, name.c_str(), 0, &p) || !p) return 0;
  // NaN is mapped to -1 so the range check below catches it and corrects it to 0. A value above
  // kLastSelection is corrected the same way.
  const int value = std::isnan(*p) ? -1 : frame::TruncateToInt(*p);
  int selection = value;
  if (value < 0 || value > latin::kLastSelection) {
    selection = 0;
    frame::WarnIntParameterCorrected(a.ctx, 63, name.c_str(), value, 0);
  }
  frame::WarnArrayInput(a.ctx, 63, name.c_str());
  return selection;
}

bool FlagIn(const frame::RunArgs& a, int i, bool fallback) {
  const frame::ParamName name = frame::InputName(a, i);
  bool* p = nullptr;
  // A missing or unreadable flag answers the caller's fallback: "negative" defaults to false,
  // "show" to true.
  if (!name.ok || !GetFlag(a.ctx, 63, name.c_str(), 0, &p) || !p) return fallback;
  frame::WarnArrayInput(a.ctx, 63, name.c_str());
  return *p;
}

// The host's region, or null for the whole frame.
const TRectangularRegion* RegionIn(const frame::RunArgs& a) {
  const frame::ParamName name = frame::InputName(a, kInRegion);
  TRectangularRegion* r = nullptr;
  // A null region stays null here; SetScene then works on the whole frame.
  if (!name.ok || !GetRectangularRegion(a.ctx, 63, name.c_str(), 0, &r) || !r) return nullptr;
  frame::WarnArrayInput(a.ctx, 63, name.c_str());
  return r;
}

}  // namespace

bool CMatchLatinOCR::Run(const frame::RunArgs& a) {
  Frame* input = nullptr;
  if (!frame::InputFrame(a, kInFrame, &input)) return a.fail(u"error: Cannot get input frame");
  int threshold = ThresholdIn(a);
  selection_ = SelectionIn(a);
  const bool negative = FlagIn(a, kInNegative, false);
  showResults_ = FlagIn(a, kInShow, true);
  const TRectangularRegion* region = RegionIn(a);
  // SetScene must run first: it fills region_, which AutoThreshold reads. The level given here is
  // overwritten by SetThreshold below, which also sets the clear-case bounds at 0.8 and 1.2 of the
  // level.
  SetScene(input, region, 127, negative);
  if (threshold < 0) {
    // Automatic: an Otsu level can reach 255, which no pixel would exceed.
    threshold = frame::AutoThreshold(input, &region_);
    // A zero level ends the run with the no-letters message before any output is made.
    if (threshold == 0) return a.fail(kNoLetters);
    // Example: an Otsu level of 255 becomes 254, so pixels can still lie above it.
    threshold = std::clamp(threshold, 1, 254);
  }
  SetThreshold(threshold);

  if (showResults_) {
    Frame* overlay = nullptr;
    GetOutputFrame(a.ctx, 63, u"overlay", &overlay, inputWidth_, inputHeight_, 32);
  }
  drawingLevel_ = GetDrawingLevel(a.ctx);
  Frame* out = nullptr;
  // The region plus a one-pixel border on each side, as SetScene expects. A width of 100.4 gives
  // 102.4, truncated to 102. The clamp keeps negative or enormous sizes out.
  const int outW = std::clamp(frame::TruncateToInt(region_.width + 2), 0, 1000000);
  const int outH = std::clamp(frame::TruncateToInt(region_.height + 2), 0, 1000000);
  if (frame::OutputFrame(a, 1, outW, outH, 32, &out)) {
    // Byte 255 in every channel paints the whole 32-bpp frame white before letters are drawn. The
    // stride is 4 bytes per pixel with no padding.
    std::memset(GetFrameDataAddr(out), 255, static_cast<size_t>(outW) * outH * 4);
    outData_ = GetFrameDataAddr(out);
    outWidth_ = outW;
    outHeight_ = outH;
    outStride_ = static_cast<ptrdiff_t>(outW) * 4;
  }

  SegmentLetters();
  // Only the rows of the letters just segmented are cleared; the buffer is kept between runs.
  std::fill_n(votes_.begin(), static_cast<size_t>(letterCount_) * latin::kClassCount, 0);
  const latin::ClassSet allowed = latin::AllowedClasses(selection_);
  // Classes outside the selection get kExcluded before the classifier adds its votes, so every
  // later vote lands on top of the exclusion.
  for (int i = 0; i < letterCount_; ++i) {
    int32_t* row = &votes_[static_cast<size_t>(i) * latin::kClassCount];
    for (int c = 0; c < latin::kClassCount; ++c)
      if (!allowed[c]) row[c] = latin::kExcluded;
  }
  const bool read = ReadLine(a);
  // No pointer to the host's string outlives the run; text() keeps the characters.
  hostString_ = nullptr;
  if (!read) return a.fail(kNoLetters);
  if (showResults_) Draw(a.ctx);
  return true;
}

}  // namespace kelmar
