/*
 * Describes the colour module's eight methods to the host: each method entry joins an input table
 * and an output table, the three categories hold them, the placements add the two filters to
 * Filters and Color filters, and icon handles are fetched in a fixed order. The tables are
 * combined into one constexpr catalogue and checked at compile time. Resources hands the host the
 * resource table derived from that catalogue.
 */
#include "catalogue.h"

#include "frame/icons.h"

namespace lomber {

namespace {

using frame::CategoryEntry;
using frame::IconSlot;
using frame::InputEntry;
using frame::MethodEntry;
using frame::OutputEntry;
using frame::Placement;

// The enumerators index kCategories, so their order must follow its rows; kIconOrder and
// kPlacements refer to categories through them.
enum Category { kFilters, kColorDetection, kColorFilters };

constexpr CategoryEntry kCategories[] = {
    {u"Filters", 5, 1011},
    {u"Color detection", 9, 1001},
    {u"Color filters", 35, 1012},
};

// Level 0 is "Color detection" for every index not listed here, past the last
// method too (the policy below); only the filters have a level 1.
constexpr int kFilterMethods[] = {6, 7};

// kFilterMethods holds the indices of filter_HSL and filter_RGB, so those two methods appear in
// both Filters and Color filters.
constexpr Placement kPlacements[] = {
    {kFilters, 0, 0, kFilterMethods},
    {kColorFilters, 0, 1, kFilterMethods},
};

// ---- Inputs -------------------------------------------------------------------

constexpr std::u16string_view kMethodOptions =
    u"Options=0: 'compare hue', 1: 'compare hue and saturation', 2: 'compare hue, saturation and brightness'";
// Both Color Tolerance inputs of the find methods share this six-decimal count box.
constexpr std::u16string_view kCountBox6 = u"EditType=CountBox;Min=0;DecPlaces=6";
constexpr std::u16string_view kUnitSliderOne = u"EditType=Slider;Min=0;Max=1;Default=1";
// Used for the lower bounds of the HSL filter, whose upper bounds take kUnitSliderOne.
constexpr std::u16string_view kUnitSliderZero = u"EditType=Slider;Min=0;Max=1;Default=0";

// These shared entries are reused across the input lists, where each entry's position is the input
// index the methods read: for filter_HSL, Region is 1, Color 2, Color Tolerance 3, the lightness
// and saturation limits 4 to 7, and the two paint colours 8 and 9.
constexpr InputEntry kInputFrame{ptFrame, u"InputFrame"};
constexpr InputEntry kRegion{ptRectangularRegion, u"Region"};
constexpr InputEntry kPattern{ptFrame, u"Pattern frame"};
constexpr InputEntry kOverlay{ptFlag, u"Overlay", u"Default=false"};
constexpr InputEntry kShowResults{ptFlag, u"Show results", u"Default=true"};
// The dominant-colour match and compare methods share this input and the saturation tolerance
// below.
constexpr InputEntry kLightnessTolerance{ptNumber, u"Lightness Tolerance", kUnitSliderOne};
constexpr InputEntry kSaturationTolerance{ptNumber, u"Saturation Tolerance", kUnitSliderOne};

constexpr InputEntry kMatchAverageIn[] = {
    kInputFrame,
    kRegion,
    kPattern,
    {ptNumber, u"Method", kMethodOptions},
    {ptNumber, u"Color Tolerance", kCountBox6},
    {ptNumber, u"Pattern dimension (pixels)", u"EditType=CountBox;Min=0;DecPlaces=0"},
    kOverlay,
    kShowResults};
// get_average_color and get_dominant_color both take only the frame and the region.
constexpr InputEntry kRegionIn[] = {kInputFrame, kRegion};
constexpr InputEntry kCompareAverageIn[] = {kInputFrame,
                                            kRegion,
                                            {ptNumber, u"Method", kMethodOptions},
                                            {ptColor, u"RGB Color"},
                                            {ptNumber, u"Color Tolerance", u"EditType=CountBox;Min=0"}};
constexpr InputEntry kMatchDominantIn[] = {
    kInputFrame,          kRegion,  kPattern,    {ptNumber, u"Color Tolerance", kCountBox6}, kLightnessTolerance,
    kSaturationTolerance, kOverlay, kShowResults};
constexpr InputEntry kCompareDominantIn[] = {
    kInputFrame,
    kRegion,
    {ptColor, u"RGB Color"},
    {ptNumber, u"Color Tolerance", u"EditType=Slider;Min=0;Max=1;Default=0.05"},
    kLightnessTolerance,
    kSaturationTolerance};
// FilterHsl passes Color Tolerance to MakeHueWindow as the half width around the colour's hue, so
// its slider runs over 0..360.
constexpr InputEntry kFilterHslIn[] = {kInputFrame,
                                       kRegion,
                                       {ptColor, u"Color"},
                                       {ptNumber, u"Color Tolerance", u"EditType=Slider;Min=0;Max=360;Default=5"},
                                       {ptNumber, u"Min Lightness", kUnitSliderZero},
                                       {ptNumber, u"Max Lightness", kUnitSliderOne},
                                       {ptNumber, u"Min Saturation", kUnitSliderZero},
                                       {ptNumber, u"Max Saturation", kUnitSliderOne},
                                       {ptColor, u"Foreground Color"},
                                       {ptColor, u"Background Color"}};
// Method offers modes 0..2, and FilterRgb refuses any other value; the tolerance is compared with
// a distance already divided by DistanceScale, so 0..1 covers the whole range.
constexpr InputEntry kFilterRgbIn[] = {kInputFrame,
                                       kRegion,
                                       {ptColor, u"Color"},
                                       {ptNumber, u"Method", kMethodOptions},
                                       {ptNumber, u"Color Tolerance", u"EditType=Slider;Min=0;Max=1;Default=0.75"},
                                       {ptColor, u"Foreground Color"},
                                       {ptColor, u"Background Color"}};

// ---- Outputs ------------------------------------------------------------------

constexpr OutputEntry kMatchOut[] = {{ptNumber, u"Count"}, {ptPoint, u"Center"}};
// Both get_* methods write the same four outputs.
constexpr OutputEntry kMeasureOut[] = {{ptColor, u"RGB Output"},
                                       {ptNumber, u"Hue Output"},
                                       {ptNumber, u"Saturation Output"},
                                       {ptNumber, u"Lightness Output"}};
constexpr OutputEntry kCompareOut[] = {{ptFlag, u"Compare Output"}};
constexpr OutputEntry kFrameOut[] = {{ptFrame, u"Output Frame"}};

// id, description, icon, sort key, properties (no sort enumerators here), inputs, outputs.
constexpr MethodEntry kMethods[] = {
    {u"color_match_average", u"Find color sample in image (RGB)", 1002, 0, 0, kMatchAverageIn, kMatchOut},
    {u"get_average_color", u"Get average color from region", 1006, 1, 0, kRegionIn, kMeasureOut},
    {u"compare_average_color", u"Compare average color in region", 1008, 2, 0, kCompareAverageIn, kCompareOut},
    {u"color_match_dominant", u"Find color sample in image (HSL)", 1002, 3, 0, kMatchDominantIn, kMatchOut},
    {u"get_dominant_color", u"Get dominant color from region", 1007, 4, 0, kRegionIn, kMeasureOut},
    {u"compare_dominant_color", u"Compare with dominant color in region", 1009, 5, 0, kCompareDominantIn, kCompareOut},
    {u"filter_HSL", u"Color filter in HSL space", 1005, 6, 0, kFilterHslIn, kFrameOut},
    {u"filter_RGB", u"Color filter in RGB space", 1013, 7, 0, kFilterRgbIn, kFrameOut},
};

// Init fetches the icons in this order, and Done gives them back in it.
constexpr IconSlot kIconOrder[] = {
    {false, 0},
    {false, 3},
    {false, 1},
    {false, 4},
    {false, 2},
    {false, 5},
    {false, 6},
    {false, 7},
    {true, kFilters},
    {true, kColorDetection},
    {true, kColorFilters},
};

// Sized from the tables, giving one handle per method and one per category.
HostIcon g_methodIcons[std::size(kMethods)];
HostIcon g_categoryIcons[std::size(kCategories)];

// With the kTable rule, the sort key is the fourth column of kMethods (0 to 7).
constexpr frame::CataloguePolicy kPolicy{
    .gpuFlag = false,
    .unboundedTopCategory = kColorDetection,
    .sortKey = frame::SortKeyRule::kTable,
    .iconOrder = kIconOrder,
};

// Adding or removing a method without changing kMethodCount stops the build.
static_assert(std::size(kMethods) == kMethodCount);

}  // namespace

constexpr frame::Catalogue kCatalogue(kMethods, kCategories, kPlacements, g_methodIcons, g_categoryIcons, kPolicy);
static_assert(kCatalogue.Consistent());
// The eight method icons use seven resource ids, because both find methods use 1002, and the three
// categories add three more: ten resources behind eleven handles.
static_assert(frame::CatalogueResources<kCatalogue>::kTable.count == 10, "eleven icon handles from ten resources");

// Returns the table built at compile time for kCatalogue.
const ModuleResourceTable& Resources() { return frame::CatalogueResources<kCatalogue>::kTable; }

}  // namespace lomber
