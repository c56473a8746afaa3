/*
 * Describes rombek's four methods to the host: one Statistics category whose single placement
 * lists every method, and for each method its name, description, inputs, outputs and icon slot. A
 * method's position in kMethods is the index InitMethod switches on (0 oriented box, 1 aligned
 * box, 2 noise, 3 histogram). Each input and output list is in the order the Run methods read and
 * write by position. Counts and Consistent are checked at compile time, before Resources hands the
 * table to the host.
 */
#include "catalogue.h"

#include <iterator>

#include "frame/icons.h"

namespace rombek {

namespace {

using frame::CategoryEntry;
using frame::InputEntry;
using frame::MethodEntry;
using frame::OutputEntry;
using frame::Placement;

constexpr CategoryEntry kCategories[] = {{u"Statistics", 8, 1000}};
// Indices into kMethods; the one placement puts all four in category 0.
constexpr int kAllMethods[] = {0, 1, 2, 3};
constexpr Placement kPlacements[] = {{0, 0, 0, kAllMethods}};

constexpr InputEntry kFrameIn{ptFrame, u"Input frame"};
constexpr InputEntry kRegionIn{ptRectangularRegion, u"Region", u"EditType=ScanRectRegion"};
constexpr InputEntry kShowIn{ptFlag, u"Show results", u"Default=true"};

// Both box methods read these by position: 0 frame, 1 region, 2 threshold, 3 Negative, 4 show. The
// threshold's Min, Max and Default match the clamp and the 0.5 default in Run.
constexpr InputEntry kBoxIn[] = {
    kFrameIn,
    kRegionIn,
    {ptNumber, u"Threshold level", u"EditType=Threshold;Max=1.0;Min=0;Default=0.5;Step=0.01;DecPlaces=2"},
    {ptFlag, u"Negative", u"Default=false"},
    kShowIn,
};
// Noise reads 0 frame, 1 region array (every element), 2 show.
constexpr InputEntry kNoiseIn[] = {kFrameIn, kRegionIn, kShowIn};
// Histogram reads 0 frame, 1 scanned region, 2 drawing region, 3 show.
constexpr InputEntry kHistogramIn[] = {
    kFrameIn, kRegionIn, {ptRectangularRegion, u"Drawing region", u"EditType=ScanRectRegion"}, kShowIn};

constexpr OutputEntry kBoxOut[] = {{ptRectangle, u"Bounding box"}};
// Same order as the five values written per region in CNoiseMonitor::Run.
constexpr OutputEntry kNoiseOut[] = {{ptNumber, u"Mean"},
                                     {ptNumber, u"Standard deviation"},
                                     {ptNumber, u"Maximum"},
                                     {ptNumber, u"Minimum"},
                                     {ptNumber, u"Signal to noise ratio"}};
// Each output receives 256 elements, one per bin.
constexpr OutputEntry kHistogramOut[] = {
    {ptNumber, u"Red histogram"}, {ptNumber, u"Green histogram"}, {ptNumber, u"Blue histogram"}};

constexpr MethodEntry kMethods[] = {
    {u"covariance_oriented_bounding_rectangle",
     u"Finding the minimal bounding box, oriented along the maximal diffusion of the set of pixels", 1002, 5, 0, kBoxIn,
     kBoxOut},
    {u"axes_aligned_bounding_rectangle",
     u"Finding the minimal bounding box for the set of pixels, aligned to coordinate system axes", 1003, 6, 0, kBoxIn,
     kBoxOut},
    {u"noise_monitor", u"Signal to noise ration statistical evaluation", 1004, 4, 0, kNoiseIn, kNoiseOut},
    {u"histogram", u"Computing of the histogram", 1005, 1, 0, kHistogramIn, kHistogramOut},
};

// Icon slots are sized from the tables, one per method and one per category.
HostIcon g_methodIcons[std::size(kMethods)];
HostIcon g_categoryIcons[std::size(kCategories)];

static_assert(std::size(kMethods) == kMethodCount);

}  // namespace

constexpr frame::Catalogue kCatalogue(kMethods, kCategories, kPlacements, g_methodIcons, g_categoryIcons);
static_assert(kCatalogue.Consistent());

const ModuleResourceTable& Resources() { return frame::CatalogueResources<kCatalogue>::kTable; }

}  // namespace rombek
