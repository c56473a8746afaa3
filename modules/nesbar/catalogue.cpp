/*
 * Describes the module's two GPU pattern matching methods at compile time, one for grey patterns
 * and one for binary ones, both in a single category. They share one set of input entries and the
 * same five outputs. The binary method replaces the quality input with a sampling step and a
 * binary threshold, which shifts its later inputs one place on. The tables go to frame::Catalogue,
 * checked by a static_assert, and Resources returns the table built from it.
 */
#include "catalogue.h"

#include "frame/icons.h"

namespace nesbar {
namespace {

using frame::CategoryEntry;
using frame::InputEntry;
using frame::MethodEntry;
using frame::OutputEntry;
using frame::Placement;

// The category has no icon of its own.
constexpr CategoryEntry kCategories[] = {{u"Pattern matching", 11, 0}};
// Both methods, indices 0 and 1, are listed under category 0.
constexpr int kBoth[] = {0, 1};
constexpr Placement kPlacements[] = {{0, 0, 0, kBoth}};

constexpr InputEntry kFrame{ptFrame, u"input frame"};
constexpr InputEntry kRegion{ptRectangularRegion, u"scanned region", u"EditType=ScanRectRegion"};
constexpr InputEntry kPattern{ptFrame, u"pattern"};
// Begin and end rotation may each lie between -360 and 360, and both default to 0.
constexpr InputEntry kBeginRotation{ptNumber, u"begin rotation", u"Min=-360.0;Max=360.0;Default=0.0"};
constexpr InputEntry kEndRotation{ptNumber, u"end rotation", u"Min=-360.0;Max=360.0;Default=0.0"};
constexpr InputEntry kRotationStep{ptNumber, u"rotation step", u"Min=0.0;Max=90.0;Default=5.0"};
constexpr InputEntry kBeginScale{ptNumber, u"begin scale", u"Min=0.2;Max=2.0;Default=1.0"};
constexpr InputEntry kEndScale{ptNumber, u"end scale", u"Min=0.2;Max=2.0;Default=1.0"};
// Scales range from 0.2 to 2, and the scale step from 0.01 to 1 with a default of 0.1.
constexpr InputEntry kScaleStep{ptNumber, u"scale step", u"Min=0.01;Max=1.0;Default=0.1"};
constexpr InputEntry kQuality{ptNumber, u"quality or speed preference", u"EditType=Slider;Min=0.0;Max=1.0;Default=0.5"};
constexpr InputEntry kSamplingStep{ptNumber, u"pattern sampling step", u"Min=1;Max=250;Default=5"};
constexpr InputEntry kThreshold{ptNumber, u"threshold for binary patterns",
                                u"EditType=Slider;Min=0.0;Max=1.0;Default=0.5"};
constexpr InputEntry kCorrelation{ptNumber, u"requested correlation", u"EditType=Slider;Min=0.1;Max=1.0;Default=0.8"};
constexpr InputEntry kMaxMatches{ptNumber, u"maximal number of found patterns", u"Min=1;Max=250;Default=1"};
constexpr InputEntry kDraw{ptFlag, u"draw outputs into the picture", u"Default=true"};

// 13 inputs: the correlation at 10, the match count at 11 and the draw flag at 12.
constexpr InputEntry kGreyIn[] = {kFrame,        kRegion,     kPattern,  kBeginRotation, kEndRotation,
                                  kRotationStep, kBeginScale, kEndScale, kScaleStep,     kQuality,
                                  kCorrelation,  kMaxMatches, kDraw};
// 14 inputs: the sampling step and threshold sit at 9 and 10, so the correlation, match count and
// draw flag move to 11, 12 and 13.
constexpr InputEntry kBinaryIn[] = {kFrame,        kRegion,      kPattern,    kBeginRotation, kEndRotation,
                                    kRotationStep, kBeginScale,  kEndScale,   kScaleStep,     kSamplingStep,
                                    kThreshold,    kCorrelation, kMaxMatches, kDraw};
// Both methods report the same outputs.
constexpr OutputEntry kOut[] = {{ptNumber, u"number of found patterns"},
                                {ptCoordinateSystem, u"found coordinate system"},
                                {ptRectangle, u"found rectangle"},
                                {ptNumber, u"found correlation"},
                                {ptNumber, u"found scale"}};

constexpr MethodEntry kMethods[] = {
    {u"gpu_pattern", u"GPU powered monochromatic pattern matching", 1002, 10, 0, kGreyIn, kOut},
    {u"gpu_pattern_binary", u"GPU powered binary pattern matching", 1003, 11, 0, kBinaryIn, kOut},
};
static_assert(std::size(kMethods) == kMethodCount);

// Sized by kMethodCount, which the static_assert above ties to kMethods.
HostIcon g_methodIcons[kMethodCount];
HostIcon g_categoryIcons[std::size(kCategories)];

// The policy matches the single category having no icon of its own.
constexpr frame::CataloguePolicy kPolicy{.gpuFlag = true, .categoriesWithoutIcon = true};

}  // namespace

constexpr frame::Catalogue kCatalogue(kMethods, kCategories, kPlacements, g_methodIcons, g_categoryIcons, kPolicy);
static_assert(kCatalogue.Consistent());

const ModuleResourceTable& Resources() { return frame::CatalogueResources<kCatalogue>::kTable; }

}  // namespace nesbar
