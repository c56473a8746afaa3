#include "reader2d.h"

#include <cmath>
#include <string>

#include "dm_smoothing.h"
#include "frame/input_params.h"
#include "frame/module_frame.h"
#include "frame/run_args.h"

namespace dunsel {

namespace {

constexpr std::u16string_view kNotFound = u"Data matrix not found";
// Median neighbour differences of sensor noise (about its standard
// deviation), strong from 7: less leaves the edges whole; more than 24 is a
// texture without a quiet ground, which smoothing makes into blobs whose
// edges only feed the pairing.
constexpr int kNoisyNeighbourDifference = 3, kStrongNeighbourDifference = 7, kTextureNeighbourDifference = 24;
// Segment pairs tested by a search that made no L, below which mild grain
// may have split a symbol's legs; a grainy ground without a symbol pairs
// thousands of its segments.
constexpr int64_t kFewPairs = 32;
constexpr std::u16string_view kDepthRefused = u"error: Input frame must have 8 or 32 bits per pixel";

}  // namespace

bool CReadBarcode2D::Run(void* ctx, intptr_t inputList, const void* inputNames, intptr_t outputList,
                         const void* outputNames, int errLen, char16_t* errBuf) {
  const frame::RunArgs a{ctx, inputList, inputNames, outputList, outputNames, errLen, errBuf};
  Frame* f = nullptr;
  if (!frame::InputFrame(a, 0, &f)) return a.fail(u"error: Cannot get source frame");
  const int width = GetFrameWidth(f), depth = GetFrameDepth(f), bpp = GetFrameBPP(f);

  const frame::ParamName regionName = frame::InputName(a, 1);
  TRectangularRegion* region = nullptr;
  if (!regionName.ok || !GetRectangularRegion(ctx, 63, regionName.text, 0, &region)) region = nullptr;
  if (region) NormalizeDegreeLongreal(&region->angle);
  frame::WarnArrayInput(ctx, 63, regionName.ok ? regionName.text : u"");
  const bool negative = frame::FlagOr(a, 2, false, true);
  const bool showResults = frame::FlagOr(a, 3, true, true);
  const frame::ParamName modeName = frame::InputName(a, 4);
  double* mode = nullptr;
  const bool squareOnly = modeName.ok && GetNumber(ctx, 63, modeName.text, 0, &mode) && mode && std::isfinite(*mode) &&
                          std::trunc(*mode) == 1.0;
  frame::WarnArrayInput(ctx, 63, modeName.ok ? modeName.text : u"");
  legRatio_ = squareOnly ? 0.7f : 0.15f;

  if (!field_) field_ = std::make_unique<GaloisField>();
  decodedText_.clear();
  outputRectangleValid_ = false;
  locationWork_ = {};

  // Only grey and 32-bit frames are sampled: another depth is refused, not
  // searched in vain.
  if (bpp != 8 && bpp != 32) return a.fail(kDepthRefused);
  // Sensor noise splits the finder's edge runs into steps of noise, so the
  // search runs on a smoothed copy of a noisy frame too: at strong noise
  // first (the frame's own edges rarely give the L there), at mild noise only
  // when the frame itself read nothing. A clean frame is searched as before.
  const int noise = NeighbourNoise(f);
  const bool noisy = noise >= kNoisyNeighbourDifference && noise <= kTextureNeighbourDifference;
  const bool smoothFirst = noisy && noise >= kStrongNeighbourDifference;
  // The host's region is folded in place by the first search; the second
  // starts from it as given.
  const TRectangularRegion given = region ? *region : TRectangularRegion{};
  auto search = [&](bool smoothed, TRectangularRegion* r) {
    const Frame* searched = smoothed ? smoothed_.Make(f) : f;
    return searched && LocateDataMatrix(ctx, searched, r, negative, width, depth, showResults);
  };
  bool found = search(smoothFirst, region);
  // At mild grain the smoothed copy is searched only where the frame's search
  // left a sign of a symbol (an L, or too few segments to pair), so that a
  // grainy frame without one is not searched twice.
  const PairWork first = locationWork_;
  const bool again = smoothFirst || first.ls > 0 || first.pairs < kFewPairs;
  TRectangularRegion second = given;
  if (!found && noisy && again) found = search(!smoothFirst, region ? &second : nullptr);
  if (!found) return a.fail(kNotFound);

  const frame::ParamName resultName = frame::OutputName(a, 0);
  if (resultName.ok) {
    HostString* result = nullptr;
    if (!GetString(ctx, 63, resultName.text, 0, &result) || !result) {
      return a.fail(u"error: There is no defined string for the result");
    }
    frame::SetWholeString(decodedText_, result);
    SetObjectMaxIndex(ctx, 63, resultName.text, 0);
  }
  const float values[3] = {unusedErrorCorrection_, symbolContrast_, moduleWidthRatio_};
  for (int k = 1; k <= 3; ++k) {
    const frame::ParamName name = frame::OutputName(a, k);
    if (!name.ok) continue;
    double* number = nullptr;
    if (!GetNumber(ctx, 63, name.text, 0, &number) || !number) {
      return a.failNamed(u"error: Cannot get output parameter", name.text);
    }
    *number = static_cast<double>(values[k - 1]);
    SetObjectMaxIndex(ctx, 63, name.text, 0);
  }
  if (outputRectangleValid_) {
    const frame::ParamName name = frame::OutputName(a, 4);
    if (name.ok) {
      TRectangle* rect = nullptr;
      if (!GetRectangle(ctx, 63, name.text, 0, &rect) || !rect) {
        return a.failNamed(u"error: Cannot get output parameter", name.text);
      }
      *rect = outputRectangle_;
      SetObjectMaxIndex(ctx, 63, name.text, 0);
    }
  }
  return true;
}

}  // namespace dunsel
