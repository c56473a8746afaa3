/*
 * Declares the gantrel catalogue, all built at compile time. It lists five categories, the methods
 * placed in each, every method's named inputs and outputs with their option strings, and the order
 * in which icons are fetched. Small shared InputEntry and OutputEntry constants are combined into
 * per-method arrays, and each kMethods row links a name and title to one input array and one
 * output array. kPlacements and kIconOrder name methods by their row in kMethods and categories by
 * the Category enum, so reordering either table means rewriting those lists. kCatalogue binds the
 * tables, the two icon handle arrays and kPolicy; static_asserts check the counts during the
 * build, and Resources hands out the generated table.
 */
#include "catalogue.h"

#include <iterator>

#include "frame/icons.h"

namespace gantrel {

namespace {

using frame::CategoryEntry;
using frame::IconSlot;
using frame::InputEntry;
using frame::MethodEntry;
using frame::OutputEntry;
using frame::Placement;

// Values are row indices into kCategories and follow its order: kObjects is 2, the row carrying
// 1001, and kIconOrder names it as {true, kObjects}. A new category needs its row at the matching
// position here, in kCategories and in kPlacements.
enum Category { kMeasurements, kStatistics, kObjects, kThresholding, kColorDetection };

// Only the object category has an icon; the others answer a null handle.
constexpr CategoryEntry kCategories[] = {
    {u"Measurements", 7, 0}, {u"Statistics", 8, 0},      {u"Object detection and processing", 10, 1001},
    {u"Thresholding", 4, 0}, {u"Color detection", 9, 0},
};

// Indices are rows of kMethods. This list takes every method from 0 to 14 except 2 (centroid),
// which is listed under statistics instead.
constexpr int kMeasurementMethods[] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
// centroid (2), line_profile (23), mask_compare (24) and get_color_statistics (27). Method 27 is
// also the whole of kColorMethods, so it is the only method placed in two categories.
constexpr int kStatisticsMethods[] = {2, 23, 24, 27};
// The three object detections (15 to 17) with fill_spot_threshold (25) and fill_gaps (26).
constexpr int kObjectMethods[] = {15, 16, 17, 25, 26};
// simple_threshold_region through local_threshold (18 to 22). Taken together, the five lists name
// each of the 28 methods at least once.
constexpr int kThresholdingMethods[] = {18, 19, 20, 21, 22};
// Holds only get_color_statistics, so the colour category reuses a method that statistics already
// lists.
constexpr int kColorMethods[] = {27};

// One row per category in enum order, each pointing to its index list. Only the colour detection
// row has 1 in its second field; the others have 0.
constexpr Placement kPlacements[] = {
    {kMeasurements, 0, 0, kMeasurementMethods}, {kStatistics, 0, 0, kStatisticsMethods},
    {kObjects, 0, 0, kObjectMethods},           {kThresholding, 0, 0, kThresholdingMethods},
    {kColorDetection, 1, 0, kColorMethods},
};

// ---- Inputs -------------------------------------------------------------------

constexpr InputEntry kFrame{ptFrame, u"Input frame"};
// Differs from kPlainRegion only by its EditType option. kPlainRegion is used just by
// simple_threshold_region, local_threshold and get_color_statistics.
constexpr InputEntry kRegion{ptRectangularRegion, u"Region", u"EditType=ScanRectRegion"};
constexpr InputEntry kPlainRegion{ptRectangularRegion, u"Region"};
// Option strings are semicolon-separated Key=Value pairs. The shared flags carry a Default, while
// the crop flag in kRateThresholdIn is written inline without one.
constexpr InputEntry kNegative{ptFlag, u"Negative", u"Default=false"};
constexpr InputEntry kShow{ptFlag, u"Show results", u"Default=true"};
// Options lists value: 'label' pairs, so this input takes 0 or 1. The straight, line, best-line
// and radial methods share it.
constexpr InputEntry kMethod{ptNumber, u"Method",
                             u"Default=0;Options=0: 'Only first transition', 1: 'All transitions'"};
// Shared by the three object detections and fill_gaps. The default of 1 picks the middle of the
// three options.
constexpr InputEntry kBorderMode{ptNumber, u"Objects on the border of region",
                                 u"Default=1;Options=0: 'Ignore', 1: 'Detect object of the parts inside the region', "
                                 u"2: 'Detect complete'"};
// Each _by_contour list puts kStrength and kTransient (kTransient20 for line contour) in the slots
// where its _by_threshold twin has kThreshold and kObjectLength.
constexpr InputEntry kStrength{ptNumber, u"Edge strength", u"Min=0;Max=1;Default=0.25"};
// The four Threshold entries differ only in their option strings. This one has a default;
// kThresholdSpaced is the same with a space after the semicolon; kThresholdBounded adds Min and
// Max; kThresholdPlain has neither default nor bounds.
constexpr InputEntry kThreshold{ptNumber, u"Threshold", u"EditType=Threshold;Default=0.5"};
constexpr InputEntry kThresholdSpaced{ptNumber, u"Threshold", u"EditType=Threshold; Default=0.5"};
constexpr InputEntry kThresholdBounded{ptNumber, u"Threshold", u"EditType=Threshold; Min=0;Max=1;Default=0.5"};
constexpr InputEntry kThresholdPlain{ptNumber, u"Threshold", u"EditType=Threshold"};
// The four scan-line entries differ in Min and Default. This one (Min 1, Default 1) serves
// segments and defects, kLines serves the profile methods, kLinesMin serves straight and
// best-line, and kLines16 serves the line methods.
constexpr InputEntry kLinesAtLeastOne{ptNumber, u"Number of horizontal scan lines",
                                      u"EditType=ScanLinesCount;Min=1;Default=1"};
constexpr InputEntry kLines{ptNumber, u"Number of horizontal scan lines", u"EditType=ScanLinesCount"};
constexpr InputEntry kLinesMin{ptNumber, u"Number of horizontal scan lines", u"EditType=ScanLinesCount;Min=1"};
constexpr InputEntry kLines16{ptNumber, u"Number of horizontal scan lines", u"EditType=ScanLinesCount;Default=16"};
constexpr InputEntry kObjectLength{ptNumber, u"Minimum length of object", u"Min=1;Default=5"};
// Default is 5 here and 20 in kTransient20, which only line_edge_detection_by_contour takes.
constexpr InputEntry kTransient{ptNumber, u"Maximum length of transient", u"Min=1;Default=5"};
constexpr InputEntry kTransient20{ptNumber, u"Maximum length of transient", u"Min=1;Default=20"};
// Has no Default. The straight and best-line lists use this bare entry and kDeviation, while the
// line lists take kExpectedAngle0 and kDeviation90.
constexpr InputEntry kExpectedAngle{ptNumber, u"Expected angle of edge", u"Min=-90;Max=90"};
constexpr InputEntry kDeviation{ptNumber, u"Allowed angle deviation", u"Min=0;Max=90"};
// Only the two best-line methods take it, as their last input, after kShow.
constexpr InputEntry kAngleStep{ptNumber, u"Search angle step", u"Min=0.01;Default=0.5"};
// Shared by the three object detections. fill_gaps declares its own pixel limit inline instead.
constexpr InputEntry kMinPixels{ptNumber, u"Minimum number of pixels", u"Min=1;Default=100"};
// In every object detection list the object and background colours directly follow the border
// mode.
constexpr InputEntry kObjectColor{ptColor, u"Requested color of object"};
constexpr InputEntry kBackgroundColor{ptColor, u"Requested color of background"};
constexpr InputEntry kCrop{ptFlag, u"Crop output frame", u"Default=false"};
// Kept as option strings rather than whole entries, so the line and ring lists can each build an
// inline entry from them.
constexpr std::u16string_view kEdgePolarity =
    u"Default=0;Options=0: 'All edges', 1: 'Light-to-dark edges', 2: 'Dark-to-light edges'";
constexpr std::u16string_view kEdgePlacement =
    u"Default=0;Options=0: 'All edges', 1: 'Only the first edge', 2: 'Only the last edge', 3: 'First and last edge'";

// Inline entries belong to one list only. Everything else comes from the shared constants above,
// so editing a shared constant changes every method that lists it.
constexpr InputEntry kSegmentIn[] = {kFrame,
                                     kRegion,
                                     kLinesAtLeastOne,
                                     {ptNumber, u"Threshold", u"EditType=Threshold;Min=0;Default=0.5;Max=1"},
                                     {ptNumber, u"Minimum length of segment"},
                                     {ptNumber, u"Minimum lenght of border"},
                                     kNegative,
                                     kShow};
constexpr InputEntry kDefectsIn[] = {kFrame,
                                     kRegion,
                                     kLinesAtLeastOne,
                                     {ptNumber, u"Threshold of gradient", u"Default=0.2;Min=0.1;Max=1;"},
                                     {ptNumber, u"Number of filtered pixels", u"Default=10"},
                                     {ptNumber, u"Damage threshold", u"Min=0;Max=1;Default=0.2"},
                                     kShow};
constexpr InputEntry kCentroidIn[] = {kFrame, kRegion, kThresholdSpaced, kNegative, kShow};
// kEdgesRingIn differs from this list only in its second entry, a ptRing instead of a ptLine.
constexpr InputEntry kEdgesLineIn[] = {kFrame,
                                       {ptLine, u"Line"},
                                       kStrength,
                                       kTransient,
                                       {ptNumber, u"Number of filtered pixels", u"Min=1;Max=20;Default=5"},
                                       {ptNumber, u"Edge polarity", kEdgePolarity},
                                       {ptNumber, u"Edge placement", kEdgePlacement},
                                       kShow};
constexpr InputEntry kEdgesRingIn[] = {kFrame,
                                       {ptRing, u"Ring"},
                                       kStrength,
                                       kTransient,
                                       {ptNumber, u"Number of filtered pixels", u"Min=1;Max=20;Default=5"},
                                       {ptNumber, u"Edge polarity", kEdgePolarity},
                                       {ptNumber, u"Edge placement", kEdgePlacement},
                                       kShow};
// The profile lists take kLines, which has neither Min nor Default, and have no angle inputs.
constexpr InputEntry kProfileThresholdIn[] = {kFrame, kRegion, kLines, kThreshold, kObjectLength, kNegative, kShow};
constexpr InputEntry kProfileContourIn[] = {kFrame, kRegion, kLines, kStrength, kTransient, kNegative, kShow};
// Ten inputs. The best-line lists below repeat them in the same order, so their first ten
// positions line up.
constexpr InputEntry kStraightThresholdIn[] = {kFrame,         kRegion,    kLinesMin, kThreshold, kObjectLength,
                                               kExpectedAngle, kDeviation, kMethod,   kNegative,  kShow};
constexpr InputEntry kStraightContourIn[] = {kFrame,         kRegion,    kLinesMin, kStrength, kTransient,
                                             kExpectedAngle, kDeviation, kMethod,   kNegative, kShow};
// The straight-edge list with kAngleStep appended after kShow.
constexpr InputEntry kBestThresholdIn[] = {kFrame,     kRegion, kLinesMin, kThreshold, kObjectLength, kExpectedAngle,
                                           kDeviation, kMethod, kNegative, kShow,      kAngleStep};
constexpr InputEntry kBestContourIn[] = {kFrame,     kRegion, kLinesMin, kStrength, kTransient, kExpectedAngle,
                                         kDeviation, kMethod, kNegative, kShow,     kAngleStep};
constexpr InputEntry kUsedPoints{ptNumber, u"Minimum count of used points", u"Min=2;Default=2"};
constexpr InputEntry kMaxDistance{ptNumber, u"Maximum distance of point from edge", u"Min=0;Default=50"};
constexpr InputEntry kPassCount{ptNumber, u"Pass count", u"Min=1;Default=1"};
constexpr InputEntry kExpectedAngle0{ptNumber, u"Expected angle of edge", u"Min=-90;Max=90;Default=0"};
constexpr InputEntry kDeviation90{ptNumber, u"Allowed angle deviation", u"Min=0;Max=90;Default=90"};
// The line methods add the used-point count, the maximum distance and the pass count after the
// object length. Their deviation defaults to 90, the top of its range.
constexpr InputEntry kLineThresholdIn[] = {kFrame,      kRegion,      kLines16,   kThreshold,      kObjectLength,
                                           kUsedPoints, kMaxDistance, kPassCount, kExpectedAngle0, kDeviation90,
                                           kMethod,     kNegative,    kShow};
constexpr InputEntry kLineContourIn[] = {kFrame,      kRegion,      kLines16,   kStrength,       kTransient20,
                                         kUsedPoints, kMaxDistance, kPassCount, kExpectedAngle0, kDeviation90,
                                         kMethod,     kNegative,    kShow};
constexpr InputEntry kScanLines16{ptNumber, u"Number of scan lines", u"Default=16"};
constexpr InputEntry kMissingEdges{ptFlag, u"Calculate missing edges", u"Default=false"};
// The ring here is a ptRingRegion, not the ptRing of kEdgesRingIn.
constexpr InputEntry kRadialThresholdIn[] = {kFrame,  {ptRingRegion, u"Ring"}, kScanLines16, kThreshold, kObjectLength,
                                             kMethod, kMissingEdges,           kNegative,    kShow};
constexpr InputEntry kRadialContourIn[] = {kFrame,  {ptRingRegion, u"Ring"}, kScanLines16, kStrength, kTransient,
                                           kMethod, kMissingEdges,           kNegative,    kShow};
constexpr InputEntry kObjectThresholdIn[] = {kFrame,      kRegion,      kThresholdSpaced, kNegative, kMinPixels,
                                             kBorderMode, kObjectColor, kBackgroundColor, kShow};
constexpr InputEntry kObjectColorIn[] = {kFrame,
                                         kRegion,
                                         {ptColor, u"Color to find"},
                                         {ptNumber, u"Color tolerance", u"Min=0;Max=180;Default=10"},
                                         {ptNumber, u"Brightness tolerance", u"Min=0;Max=1;Default=0.25"},
                                         {ptNumber, u"Saturation tolerance", u"Min=0;Max=1;Default=0.25"},
                                         kMinPixels,
                                         kBorderMode,
                                         kObjectColor,
                                         kBackgroundColor,
                                         kShow};
constexpr InputEntry kObjectTextureIn[] = {
    kFrame,           kRegion,     {ptNumber, u"Deviation", u"Default=0.02; Min=0; Max=0.5"},
    kMinPixels,       kBorderMode, kObjectColor,
    kBackgroundColor, kShow};
// Simple, modal and local thresholds share kCrop. get_threshold spells out its own crop flag
// inline.
constexpr InputEntry kSimpleThresholdIn[] = {kFrame, kPlainRegion, kThresholdPlain, kCrop};
constexpr InputEntry kRateThresholdIn[] = {
    kFrame, kRegion, {ptNumber, u"Requested rate of black pixels", u"Min=0;Max=1"}, {ptFlag, u"Crop output frame"}};
// Both bimodal_threshold and unimodal_threshold take this list and return kThresholdOut.
constexpr InputEntry kModalThresholdIn[] = {kFrame, kRegion, kCrop};
constexpr InputEntry kLocalThresholdIn[] = {kFrame,
                                            kPlainRegion,
                                            kThresholdPlain,
                                            {ptNumber, u"Area", u"Default=10;Min=0;Max=100"},
                                            {ptNumber, u"Sensitivity", u"Default=0.1;Min=0;Max=1"},
                                            kCrop};
constexpr InputEntry kLineProfileIn[] = {kFrame, {ptLine, u"Line"}, {ptRectangularRegion, u"Drawing region"}, kShow};
constexpr InputEntry kMaskCompareIn[] = {kFrame, {ptFrame, u"Input mask"}, kThresholdBounded, kNegative, kShow};
constexpr InputEntry kFillSpotIn[] = {
    kFrame, {ptPoint, u"Point"}, {ptColor, u"Filling color"}, kThresholdBounded, kNegative, kShow};
constexpr InputEntry kFillGapsIn[] = {kFrame,
                                      kRegion,
                                      kThresholdSpaced,
                                      kNegative,
                                      {ptNumber, u"Maximal number of pixels", u"Min=1;Default=100"},
                                      kBorderMode,
                                      {ptColor, u"Filling color"},
                                      kShow};
// Only a frame and a region with no edit option; the statistics come back as three colours.
constexpr InputEntry kColorStatIn[] = {kFrame, kPlainRegion};

// ---- Outputs ------------------------------------------------------------------

constexpr OutputEntry kSegmentOut[] = {
    {ptNumber, u"Number of segments"}, {ptNumber, u"Segment lengths"}, {ptLine, u"Segments"}};
constexpr OutputEntry kDefectsOut[] = {{ptNumber, u"Number of defects"}, {ptLine, u"Defect positions"}};
constexpr OutputEntry kCentroidOut[] = {{ptPoint, u"Centroid"}};
constexpr OutputEntry kEdgesOut[] = {
    {ptNumber, u"Number of edges"}, {ptPoint, u"Detected edge position"}, {ptNumber, u"Detected edge polarity"}};
constexpr OutputEntry kProfileOut[] = {{ptNumber, u"Number of points"}, {ptPoint, u"Position of points"}};
// Shared by both straight-edge methods. kLineOut and kBestLineOut begin with the same two outputs.
constexpr OutputEntry kStraightOut[] = {{ptLine, u"Detected edge"}, {ptNumber, u"Angle of detected edge"}};
constexpr OutputEntry kLineOut[] = {{ptLine, u"Detected edge"},
                                    {ptNumber, u"Angle of detected edge"},
                                    {ptNumber, u"Number of used points"},
                                    {ptPoint, u"Used points"},
                                    {ptNumber, u"Distance of used points from edge"}};
// After the edge and its angle come the points and their distances, with no separate count, unlike
// kLineOut.
constexpr OutputEntry kBestLineOut[] = {{ptLine, u"Detected edge"},
                                        {ptNumber, u"Angle of detected edge"},
                                        {ptPoint, u"Detected points"},
                                        {ptNumber, u"Distance of points from edge"}};
constexpr OutputEntry kRadialOut[] = {{ptPoint, u"Detected points"},
                                      {ptNumber, u"Number of points"},
                                      {ptFlag, u"Indication of finding a point at scanline"}};
// Shared by the three object detections. kFillGapsOut has the same first five outputs with gaps in
// place of objects and no bounding box.
constexpr OutputEntry kObjectsOut[] = {{ptNumber, u"Number of objects detected"},
                                       {ptPoint, u"Centroid"},
                                       {ptNumber, u"Size of object"},
                                       {ptNumber, u"Character of object distribution"},
                                       {ptFrame, u"Output frame"},
                                       {ptRectangularRegion, u"Object bounding box"}};
constexpr OutputEntry kFrameOut[] = {{ptFrame, u"Output frame"}};
constexpr OutputEntry kThresholdOut[] = {{ptNumber, u"Threshold"}, {ptFrame, u"Output frame"}};
constexpr OutputEntry kLineProfileOut[] = {{ptNumber, u"Number of points"},
                                           {ptNumber, u"Red profile"},
                                           {ptNumber, u"Green profile"},
                                           {ptNumber, u"Blue profile"}};
constexpr OutputEntry kMaskCompareOut[] = {
    {ptNumber, u"Number of excess pixels"}, {ptNumber, u"Number of missing pixels"}, {ptFrame, u"Output frame"}};
constexpr OutputEntry kFillSpotOut[] = {{ptFrame, u"Output frame"}, {ptNumber, u"Size of object"}};
constexpr OutputEntry kFillGapsOut[] = {{ptNumber, u"Number of gaps detected"},
                                        {ptPoint, u"Centroid"},
                                        {ptNumber, u"Size of gap"},
                                        {ptNumber, u"Character of gap distribution"},
                                        {ptFrame, u"Output frame"}};
constexpr OutputEntry kColorStatOut[] = {{ptColor, u"Minimal values of color channels"},
                                         {ptColor, u"Maximal values of color channels"},
                                         {ptColor, u"Average values of color channels"}};

// ---- Methods ------------------------------------------------------------------

constexpr MethodEntry kMethods[] = {
    {u"get_segment_borders", u"Getting segments between edges", 1002, 16, 0, kSegmentIn, kSegmentOut},
    {u"edge_defects", u"Detecting edge defects", 1003, 15, 0, kDefectsIn, kDefectsOut},
    {u"centroid", u"Detecting the centroid", 1004, 2, 0, kCentroidIn, kCentroidOut},
    {u"edge_detection", u"Detecting edges on line", 1005, 5, 0, kEdgesLineIn, kEdgesOut},
    {u"edge_detection_ring", u"Detecting edges on ring", 1006, 6, 0, kEdgesRingIn, kEdgesOut},
    {u"edge_profile_by_threshold", u"Detecting profile by threshold", 1008, 7, 0, kProfileThresholdIn, kProfileOut},
    {u"edge_profile_by_contour", u"Detecting profile by gradient", 1009, 8, 0, kProfileContourIn, kProfileOut},
    {u"straight_edge_detection_by_threshold", u"Detecting straight edge by threshold", 1010, 9, 1, kStraightThresholdIn,
     kStraightOut},
    {u"straight_edge_detection_by_contour", u"Detecting straight edge by gradient", 1011, 10, 1, kStraightContourIn,
     kStraightOut},
    {u"line_edge_detection_by_threshold", u"Detecting straight edge by threshold", 1026, 11, 0, kLineThresholdIn,
     kLineOut},
    {u"line_edge_detection_by_contour", u"Detecting straight edge by gradient", 1025, 12, 0, kLineContourIn, kLineOut},
    {u"best_line_edge_detection_by_threshold", u"Detecting best straight edge by threshold", 1028, 9, 0,
     kBestThresholdIn, kBestLineOut},
    {u"best_line_edge_detection_by_contour", u"Detecting best straight edge by gradient", 1027, 10, 0, kBestContourIn,
     kBestLineOut},
    {u"radial_edge_detection_by_threshold", u"Radial detecting of edges by threshold", 1030, 13, 0, kRadialThresholdIn,
     kRadialOut},
    {u"radial_edge_detection_by_contour", u"Radial detecting of edges by threshold", 1029, 14, 0, kRadialContourIn,
     kRadialOut},
    {u"object_detection_by_threshold", u"Object detection according to brightness", 1013, 0, 0, kObjectThresholdIn,
     kObjectsOut},
    {u"object_detection_by_color", u"Object detection according to color", 1014, 1, 0, kObjectColorIn, kObjectsOut},
    {u"object_detection_by_texture", u"Object detection according to texture", 1015, 2, 0, kObjectTextureIn,
     kObjectsOut},
    {u"simple_threshold_region", u"Simple threshold (convert input region of frame to two-value)", 1016, 1, 0,
     kSimpleThresholdIn, kFrameOut},
    {u"get_threshold", u"Get threshold value according to histogram", 1012, 3, 0, kRateThresholdIn, kThresholdOut},
    {u"bimodal_threshold", u"Get threshold value for the frames with bimodal histogram", 1017, 4, 0, kModalThresholdIn,
     kThresholdOut},
    {u"unimodal_threshold", u"Get threshold value for the frames with unimodal histogram", 1018, 5, 0,
     kModalThresholdIn, kThresholdOut},
    {u"local_threshold",
     u"Local threshold (threshold pixels not only according to its value but also accordint to the sorrounding "
     u"pixels)",
     1024, 2, 0, kLocalThresholdIn, kFrameOut},
    {u"line_profile", u"Scanning line profile", 1019, 3, 0, kLineProfileIn, kLineProfileOut},
    {u"mask_compare", u"Comparing input image with mask", 1020, 27, 0, kMaskCompareIn, kMaskCompareOut},
    {u"fill_spot_threshold", u"Filling the target spot with deifned color", 1021, 25, 0, kFillSpotIn, kFillSpotOut},
    {u"fill_gaps", u"Filling the gaps in the object wuth the defined color", 1022, 3, 0, kFillGapsIn, kFillGapsOut},
    {u"get_color_statistics", u"Getting the color statistics of the frame region", 1023, 3, 0, kColorStatIn,
     kColorStatOut},
};

// Init fetches the icons in this order: methods 0 to 8, then 15 to 27, the
// object category, and the icon groups of methods 10, 9, 12, 11, 14 and 13.
constexpr IconSlot kIconOrder[] = {
    {false, 0},  {false, 1},  {false, 2},  {false, 3},  {false, 4},  {false, 5},  {false, 6},       {false, 7},
    {false, 8},  {false, 15}, {false, 16}, {false, 17}, {false, 18}, {false, 19}, {false, 20},      {false, 21},
    {false, 22}, {false, 23}, {false, 24}, {false, 25}, {false, 26}, {false, 27}, {true, kObjects}, {false, 10},
    {false, 9},  {false, 12}, {false, 11}, {false, 14}, {false, 13},
};

// One handle per method and per category, sized from the tables so their lengths always match.
// These are the only non-constant data in the file; kCatalogue is given them alongside the
// constant tables.
HostIcon g_methodIcons[std::size(kMethods)];
HostIcon g_categoryIcons[std::size(kCategories)];

// Designated initializers must follow the declaration order of CataloguePolicy's fields. iconOrder
// is kIconOrder, and four of the five categories carry 0 where the object category carries 1001.
constexpr frame::CataloguePolicy kPolicy{
    .gpuFlag = false,
    .unboundedTopCategory = -1,
    .sortKey = frame::SortKeyRule::kTable,
    .iconOrder = kIconOrder,
    .gpuFlagInEnumerateMethods = false,
    .categoriesWithoutIcon = true,
};

// Stops the build if a row is added to or removed from kMethods without changing kMethodCount.
static_assert(std::size(kMethods) == kMethodCount);
// 9 + 13 + 6 method slots plus the object category gives 29. Each of the 28 methods appears
// exactly once, with 9 to 14 at the end in swapped pairs.
static_assert(std::size(kIconOrder) == 29, "28 method icons and one category icon");

}  // namespace

// Must be constexpr because it is used as a template argument below and checked in a
// static_assert.
constexpr frame::Catalogue kCatalogue(kMethods, kCategories, kPlacements, g_methodIcons, g_categoryIcons, kPolicy);
// Consistent() runs in the compiler, so tables it rejects stop the build.
static_assert(kCatalogue.Consistent());
// Pins the generated resource table's count at 29, the same as the length of kIconOrder.
static_assert(frame::CatalogueResources<kCatalogue>::kTable.count == 29);

// Returns a reference to a static member of the class template. It lives for the whole program, so
// callers may keep the reference.
const ModuleResourceTable& Resources() { return frame::CatalogueResources<kCatalogue>::kTable; }

}  // namespace gantrel
