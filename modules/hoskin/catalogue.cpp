/*
 * Declares the module to the host as constant tables: two methods with their input parameters and
 * a shared output list, one category whose placement lists both methods, a sort policy, and the
 * icon resources. kCatalogue enumerates only the first method row, while kParameters covers both
 * over the same category, placement, policy and icon slots. Resources() hands out the icon table,
 * whose ids match the method and category ids.
 */
#include "catalogue.h"

#include <array>

#include "frame/icons.h"

namespace hoskin {

// Zero-initialised icon slots shared by both catalogues: each views slot 0 for its method icons,
// kParameters also slot 1, and both view slot 3 as their last span.
HostIcon gIcons[4] = {};

namespace {

using frame::CategoryEntry;
using frame::InputEntry;
using frame::MethodEntry;
using frame::OutputEntry;
using frame::Placement;

constexpr InputEntry kBarcodeInputs[] = {
    {ptFrame, u"input frame"},
    {ptRectangularRegion, u"scanned region", u"EditType=ScanRectRegion"},
    {ptNumber, u"detector window size", u"Min=0.0;Max=50.0;Step=1.0;Default=5.0"},
    {ptNumber, u"brightness differentiation sensitivity", u"Min=0.0;Max=0.5;Step=0.0001;Default=0.005"},
    {ptNumber, u"content of drawings into the picture",
     u"Default=0;Options=0: 'Nothing', 1: 'All', 2: 'Points', 3: 'Regions'"},
    {ptFlag, u"draw outputs into the picture", u"Default=true"},
};

constexpr InputEntry kPatternInputs[] = {
    {ptFrame, u"input frame"},
    {ptRectangularRegion, u"scanned region", u"EditType=ScanRectRegion"},
    {ptNumber, u"features threshold", u"Min=0;Max=200;Default=0.5"},
    {ptNumber, u"content of drawings into the picture",
     u"Default=0;Options=0: 'Result', 1: 'Result and all debug info', 2: 'Result and region of the first finding'"},
    {ptFlag, u"draw outputs into the picture", u"Default=true"},
};

// Shared by both method rows, so both methods report the same three outputs.
constexpr OutputEntry kOutputs[] = {
    {ptNumber, u"Number of codes detected"},
    {ptString, u"Result string"},
    {ptString, u"Barcode type"},
};

// Method 1 is never enumerated; its id only names it inside the tables.
constexpr MethodEntry kMethods[] = {
    {u"gpu_barcode", u"GPU accelerated barcode reading", 1001, 10, 0, kBarcodeInputs, kOutputs},
    {u"gpu_pattern", u"", 1002, 10, 0, kPatternInputs, kOutputs},
};

constexpr CategoryEntry kCategories[] = {{u"Barcodes", 15, 1000}};
constexpr int kPlaced[] = {kBarcodeMethod, kPatternMethod};
constexpr Placement kPlacements[] = {{0, 0, 0, kPlaced}};

constexpr frame::CataloguePolicy kPolicy{.gpuFlag = true, .sortKey = frame::SortKeyRule::kMethodIndex};

}  // namespace

// std::span(kMethods, 1) cuts the method table to its first row; the icon spans are views into
// gIcons, not copies of it.
constexpr frame::Catalogue kCatalogue(std::span(kMethods, 1), kCategories, kPlacements, std::span(gIcons, 1),
                                      std::span(gIcons + 3, 1), kPolicy);
constexpr frame::Catalogue kParameters(kMethods, kCategories, kPlacements, std::span(gIcons, 2),
                                       std::span(gIcons + 3, 1), kPolicy);

namespace {

using frame::kCategoryIconSize;
using frame::kIcon;
using frame::kMethodIconSize;
// Each entry gives an id, the byte size for its icon dimension and that icon's data; 1001 and 1002
// match the method rows and 1000 the category row.
constexpr ModuleResource kResourceEntries[] = {
    {kIconResourceType, 1001, frame::IconBytes(kMethodIconSize), kIcon<kMethodIconSize, 1001>.data()},
    {kIconResourceType, 1002, frame::IconBytes(kMethodIconSize), kIcon<kMethodIconSize, 1002>.data()},
    {kIconResourceType, 1003, frame::IconBytes(kMethodIconSize), kIcon<kMethodIconSize, 1003>.data()},
    {kIconResourceType, 1000, frame::IconBytes(kCategoryIconSize), kIcon<kCategoryIconSize, 1000>.data()},
};
// The leading count must equal the number of entries above.
constexpr ModuleResourceTable kResources{4, kResourceEntries};

}  // namespace

const ModuleResourceTable& Resources() { return kResources; }

}  // namespace hoskin
