/*
 * Declares the module's catalogue at compile time. It holds one category, one placement that lists
 * all nine methods, the input and output parameter tables, and nine method entries. Each method
 * entry pairs a name and description with numeric fields and one input array and one output array.
 * kCatalogue bundles these with icon storage and a policy, its consistency is asserted at compile
 * time, and Resources hands out the table built from it.
 */
#include "catalogue.h"

#include "frame/icons.h"

namespace kestan {
namespace {

using frame::CategoryEntry;
using frame::InputEntry;
using frame::MethodEntry;
using frame::OutputEntry;
using frame::Placement;

constexpr CategoryEntry kCategories[] = {{u"Picture feaures", 11, 1000}};
// These are the indices into kMethods. A method added there needs its index added here, or the
// placement leaves it out.
constexpr int kAllMethods[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr Placement kPlacements[] = {{0, 0, 0, kAllMethods}};

// ---- Inputs ---------------------------------------------------------------------

constexpr InputEntry kFrame{ptFrame, u"input frame"};
// The third field of each entry holds options as key=value pairs separated by semicolons.
constexpr InputEntry kRegion{ptRectangularRegion, u"scanned region", u"EditType=ScanRectRegion"};
// This input ranges from 0 to 200 and defaults to 0.5.
constexpr InputEntry kThreshold{ptNumber, u"features threshold", u"Min=0;Max=200;Default=0.5"};
// The Options text pairs each value with a label. The default of 2 selects 'Dominant in sector'.
constexpr InputEntry kOrientation{ptNumber, u"features orientation detection method",
                                  u"Default=2;Options=0: 'None', 1: 'Dominant', 2: 'Dominant in sector'"};
constexpr InputEntry kDraw{ptFlag, u"draw outputs into the picture", u"Default=true"};
constexpr InputEntry kSave{ptFlag, u"save descriptors", u"Default=false"};
constexpr InputEntry kFile{ptString, u"descriptors file", u"Default='features.bff'"};
constexpr InputEntry kCorrection{ptNumber, u"features threshold correction", u"Min=-20;Max=20;Default=0.0"};
// The default of 1 selects 'Euclidean distance'. The two entries below carry the accepted
// difference and cross-correlation bounds.
constexpr InputEntry kSimilarity{ptNumber, u"method for descriptors similarity testing",
                                 u"Default=1;Options=0: 'Difference', 1: 'Euclidean distance', 2: 'Cross correlation'"};
constexpr InputEntry kMaxDifference{ptNumber, u"maximal accepted descriptors difference",
                                    u"Min=0.0;Max=20.0;Default=1.5"};
constexpr InputEntry kMinCorrelation{ptNumber, u"mininimal accepted descriptors cross correlation",
                                     u"Min=0.0;Max=1.0;Default=0.8"};
constexpr InputEntry kMatchesRequired{ptNumber, u"number of matches required", u"Min=1;Max=1000;Default=1"};
// This input ranges from 0 to 5 passes, and the default of 0 performs none.
constexpr InputEntry kPasses{ptNumber, u"number of passes of outcome statistical filtration", u"Min=0;Max=5;Default=0"};
constexpr InputEntry kDistanceCoefficient{ptNumber,
                                          u"distance coefficient from region center for outcome statistical filtration",
                                          u"Min=1.0;Max=10.0;Default=1.2"};
constexpr InputEntry kRegionAngle{ptNumber, u"region angle difference for outcome statistical filtration",
                                  u"Min=1.0;Max=60.0;Default=15.0"};
constexpr InputEntry kOrientationAngle{ptNumber, u"angle difference of the descriptor dominant orientation",
                                       u"Min=1.0;Max=60.0;Default=15.0"};
// kReload and kFile belong to the methods that read from file. The _data methods list kDataIn in
// their place.
constexpr InputEntry kReload{ptFlag, u"reload file with descriptors", u"Default=false"};
constexpr InputEntry kDataIn{ptDataObject, u"data object with descriptors", u"Default=''"};
constexpr InputEntry kLabel{ptString, u"label of object", u"Default='label'"};
constexpr InputEntry kDrawingContent{ptNumber, u"content of drawings into the picture",
                                     u"Default=0;Options=0: 'All', 1: 'Found points and region', 2: 'Region'"};

// gpu_feature_save_data in kMethods also uses this array, so it takes no save flag or file name.
constexpr InputEntry kKeypointIn[] = {kFrame, kRegion, kThreshold, kOrientation, kDraw};
// This is the keypoint input list with kSave and kFile inserted before kDraw.
constexpr InputEntry kSaveIn[] = {kFrame, kRegion, kThreshold, kOrientation, kSave, kFile, kDraw};
// Each entry is defined once and copied into several arrays, so editing one definition changes
// every method that lists it.
constexpr InputEntry kMatchIn[] = {
    kFrame,           kRegion, kCorrection,          kSimilarity,  kMaxDifference, kMinCorrelation,
    kMatchesRequired, kPasses, kDistanceCoefficient, kRegionAngle, kReload,        kFile,
    kDrawingContent,  kDraw};
// This is kMatchIn with kReload and kFile replaced by kDataIn: 13 inputs instead of 14.
constexpr InputEntry kMatchDataIn[] = {
    kFrame,          kRegion,          kCorrection, kSimilarity,          kMaxDifference,
    kMinCorrelation, kMatchesRequired, kPasses,     kDistanceCoefficient, kRegionAngle,
    kDataIn,         kDrawingContent,  kDraw};
// This is kMatchIn with kLabel added before kDrawingContent.
constexpr InputEntry kMultipleIn[] = {kFrame,           kRegion,         kCorrection,
                                      kSimilarity,      kMaxDifference,  kMinCorrelation,
                                      kMatchesRequired, kPasses,         kDistanceCoefficient,
                                      kRegionAngle,     kReload,         kFile,
                                      kLabel,           kDrawingContent, kDraw};
constexpr InputEntry kMultipleDataIn[] = {
    kFrame,           kRegion, kCorrection,          kSimilarity,  kMaxDifference, kMinCorrelation,
    kMatchesRequired, kPasses, kDistanceCoefficient, kRegionAngle, kDataIn,        kLabel,
    kDrawingContent,  kDraw};
// Point matching drops the match count and every statistical-filtration input, and adds
// kOrientationAngle.
constexpr InputEntry kPointMatchIn[] = {
    kFrame,  kRegion, kCorrection,     kSimilarity, kMaxDifference, kMinCorrelation, kOrientationAngle,
    kReload, kFile,   kDrawingContent, kDraw};
constexpr InputEntry kPointMatchDataIn[] = {
    kFrame,          kRegion,           kCorrection, kSimilarity,     kMaxDifference,
    kMinCorrelation, kOrientationAngle, kDataIn,     kDrawingContent, kDraw};

// ---- Outputs --------------------------------------------------------------------

constexpr OutputEntry kKeypointOut[] = {{ptNumber, u"number of found points"},
                                        {ptCoordinateSystem, u"coordinates of found points"},
                                        {ptNumber, u"sizes of found points"}};
constexpr OutputEntry kSaveOut[] = {{ptNumber, u"number of found features"}};
// This is kSaveOut plus a data object that carries the found features.
constexpr OutputEntry kSaveDataOut[] = {{ptNumber, u"number of found features"},
                                        {ptDataObject, u"data object with found features"}};
// Four methods share this output array.
constexpr OutputEntry kMatchOut[] = {{ptNumber, u"number of found features"},
                                     {ptNumber, u"number of found matches"},
                                     {ptRectangularRegion, u"found rectangle"}};
constexpr OutputEntry kPointMatchOut[] = {{ptNumber, u"number of found points"},
                                          {ptCoordinateSystem, u"coordinates of found points"}};

// A method's position in this array is its index in kAllMethods and in g_methodIcons. Reordering
// the entries therefore changes both.
constexpr MethodEntry kMethods[] = {
    {u"gpu_keypoint", u"GPU powered keypoints detection", 1002, 10, 0, kKeypointIn, kKeypointOut},
    {u"gpu_feature_save", u"GPU powered keypoints detection and descriptors computing with saving to file", 1003, 10, 0,
     kSaveIn, kSaveOut},
    {u"gpu_feature_save_data", u"GPU powered keypoints detection and descriptors computing with saving to data object",
     1004, 10, 0, kKeypointIn, kSaveDataOut},
    {u"gpu_feature_match", u"GPU powered keypoints detection and finding objects with reading from file", 1005, 10, 0,
     kMatchIn, kMatchOut},
    {u"gpu_feature_match_data", u"GPU powered keypoints detection and finding objects with reading from data object",
     1006, 10, 0, kMatchDataIn, kMatchOut},
    {u"gpu_multiple_feature_match",
     u"GPU powered keypoints detection and finding multiple objects with reading from files", 1007, 10, 0, kMultipleIn,
     kMatchOut},
    {u"gpu_multiple_feature_match_data",
     u"GPU powered keypoints detection and finding multiple objects with reading from data objects", 1008, 10, 0,
     kMultipleDataIn, kMatchOut},
    {u"gpu_keypoint_match",
     u"GPU powered keypoints detection and finding according its descriptor with reading from file", 1009, 10, 0,
     kPointMatchIn, kPointMatchOut},
    {u"gpu_keypoint_match_data",
     u"GPU powered keypoints detection and finding according its descriptor with reading from data object", 1010, 10, 0,
     kPointMatchDataIn, kPointMatchOut},
};
// This keeps the icon array and kAllMethods sized to the method table.
static_assert(std::size(kMethods) == kMethodCount);

// These arrays are left mutable rather than constexpr, one icon slot for each method and each
// category, and the catalogue is given them.
HostIcon g_methodIcons[kMethodCount];
HostIcon g_categoryIcons[std::size(kCategories)];

constexpr frame::CataloguePolicy kPolicy{.gpuFlag = true};

}  // namespace

// The catalogue is built from the constexpr tables, so any error in them shows up when the module
// is compiled.
constexpr frame::Catalogue kCatalogue(kMethods, kCategories, kPlacements, g_methodIcons, g_categoryIcons, kPolicy);
static_assert(kCatalogue.Consistent());

// Returns a reference to the static table that CatalogueResources builds for kCatalogue.
const ModuleResourceTable& Resources() { return frame::CatalogueResources<kCatalogue>::kTable; }

}  // namespace kestan
