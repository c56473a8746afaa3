/*
 * Describes the module's methods to the host as constant tables: categories, the methods placed in
 * each, and every method's named inputs and outputs with their edit properties. The tables are
 * joined at compile time into one catalogue whose consistency is checked by a static_assert, and
 * Resources hands out the resource table built from it. Input lists may be shared, as the two
 * pattern-match methods and the two pattern OCR methods do. Only the icon arrays are mutable; they
 * hold one slot per method and per category, in table order.
 */
#include "catalogue.h"

#include <iterator>

#include "frame/icons.h"

namespace kelmar {

namespace {

using frame::CategoryEntry;
using frame::InputEntry;
using frame::MethodEntry;
using frame::OutputEntry;
using frame::Placement;

// In the order Init fetches and Done releases their icons.
enum Category { kPatternMatching, kReadingPlates, kOcr };

// Listed in the order of the Category enumerators, which Placement entries use as indices.
constexpr CategoryEntry kCategories[] = {
    {u"Pattern matching", 11, 1001},
    {u"Reading licence plates", 14, 1010},
    {u"OCR", 13, 1002},
};

// Method constants grouped by the category they appear under; a method lists in no category unless
// it appears in one of these arrays.
constexpr int kPatternMethods[] = {kPatternMatchMonochrome, kPatternMatchColor};
constexpr int kOcrMethods[] = {kLatinOcr, kPatternOcr, kSimpleOcr, kTextAngle};
constexpr int kPlateMethods[] = {kLicencePlate};

// One level, one place.
constexpr Placement kPlacements[] = {
    {kPatternMatching, 0, 0, kPatternMethods},
    {kOcr, 0, 0, kOcrMethods},
    {kReadingPlates, 0, 0, kPlateMethods},
};

// Property strings are semicolon-separated Key=Value pairs; the shared ones keep identical
// settings on every input that uses them.
constexpr std::u16string_view kScanRegion = u"EditType=ScanRectRegion";
constexpr std::u16string_view kEditThreshold = u"EditType=Threshold";
constexpr std::u16string_view kDefaultTrue = u"Default=true";
constexpr std::u16string_view kDefaultFalse = u"Default=false";
constexpr std::u16string_view kSpeed = u"Min=0;Max=1;Default=0.5";

// Frame and region lead every input list, so they take the same positions in each method.
constexpr InputEntry kInputFrame{ptFrame, u"Input frame"};
constexpr InputEntry kRegion{ptRectangularRegion, u"Region", kScanRegion};

constexpr InputEntry kPatternMatchIn[] = {
    kInputFrame,
    kRegion,
    {ptFrame, u"Pattern frame"},
    {ptNumber, u"Allowed rotation", u"Min=0;Max=180;Default=0"},
    {ptNumber, u"Speed versus quality", kSpeed},
    {ptNumber, u"Minimal matching score", u"Min=0.5;Max=1;Default=0.7"},
    {ptNumber, u"Maximum number of pattern occurancies", u"Min=1;Max=50;Default=1"},
    {ptPoint, u"Offset of coordinate system origin"},
    {ptFlag, u"Show results", kDefaultTrue},
};

// The option numbers 0..7 here are the selection numbers that AllowedClasses maps to character
// classes.
constexpr InputEntry kLatinIn[] = {
    kInputFrame,
    kRegion,
    {ptNumber, u"Threshold", kEditThreshold},
    {ptNumber, u"Selection of characters",
     u"Default=0;Options=0: 'All characters', 1: 'Only digits', 2: 'Only capitalized English letters', "
     u"3: 'Only capitalized English letters and digits', 4: 'Only non-capitalized English letters', "
     u"5: 'Only non-capitalized English letters and digits', 6: 'Only English letters', "
     u"7: 'Only English letters and digits'"},
    {ptFlag, u"Negative", kDefaultFalse},
    {ptFlag, u"Show results", kDefaultTrue},
};

constexpr InputEntry kPatternOcrIn[] = {
    kInputFrame,
    kRegion,
    {ptFrame, u"Pattern frame"},
    {ptString, u"Table of characters"},
    {ptNumber, u"Acceptance level", u"Min=0;Max=1;Default=0.6"},
    {ptString, u"Substitution character", u"Default='?'"},
    {ptNumber, u"Minimal size of charater", u"Default=10"},
    {ptNumber, u"Vertical spacing", u"Default=0"},
    {ptNumber, u"Horizontal spacing", u"Default=0"},
    {ptNumber, u"Speed versus quality", kSpeed},
    {ptNumber, u"Threshold", kEditThreshold},
    {ptNumber, u"Pattern threshold"},
    {ptFlag, u"Negative", kDefaultFalse},
    {ptNumber, u"Scale", u"Min=0;Max=50;Default=0"},
    {ptFlag, u"Show results", kDefaultTrue},
};

constexpr InputEntry kTextAngleIn[] = {
    kInputFrame,
    kRegion,
    {ptNumber, u"Threshold", kEditThreshold},
    {ptFlag, u"Negative", kDefaultFalse},
};

// Licence plate reading takes no threshold or pattern, only the frame, region and display flag.
constexpr InputEntry kPlateIn[] = {kInputFrame, kRegion, {ptFlag, u"Show results", kDefaultTrue}};

// Outputs are listed in the order the method delivers them; the OCR methods that read a pattern
// share the single string output.
constexpr OutputEntry kPatternMatchOut[] = {
    {ptNumber, u"Number of found patterns"},
    {ptCoordinateSystem, u"Output coordinate system"},
    {ptRectangle, u"Output rectangle"},
    {ptNumber, u"Matching confidence"},
};
constexpr OutputEntry kLatinOut[] = {{ptString, u"Output string"}, {ptFrame, u"Output frame"}};
constexpr OutputEntry kStringOut[] = {{ptString, u"Output string"}};
constexpr OutputEntry kTextAngleOut[] = {{ptNumber, u"Text direction angle"}};
constexpr OutputEntry kPlateOut[] = {
    {ptRectangularRegion, u"Region of plate"},
    {ptString, u"Output string"},
    {ptFrame, u"Licence plate"},
};

// No sort enumerators: sort keys and properties stay 0.
constexpr MethodEntry kMethods[] = {
    {u"pattern_match_monochrome", u"Find pattern in input image", 1003, 0, 0, kPatternMatchIn, kPatternMatchOut},
    {u"pattern_match_color", u"Find pattern in input image", 1004, 0, 0, kPatternMatchIn, kPatternMatchOut},
    {u"latin_optical_character_recognition", u"Optical latin character recognition", 1005, 0, 0, kLatinIn, kLatinOut},
    {u"optical_character_recognition", u"Optical character recognition according to pattern", 1006, 0, 0, kPatternOcrIn,
     kStringOut},
    {u"simple_optical_character_recognition", u"Single line OCR", 1007, 0, 0, kPatternOcrIn, kStringOut},
    {u"text_angle", u"Angle of text direction", 1008, 0, 0, kTextAngleIn, kTextAngleOut},
    {u"licence_plate", u"Licence plate locating & reading", 1009, 0, 0, kPlateIn, kPlateOut},
};

// Sized from the tables, so adding a method or category adds its icon slot with no other change
// here.
HostIcon g_methodIcons[std::size(kMethods)];
HostIcon g_categoryIcons[std::size(kCategories)];

// Ties the table to the method count declared elsewhere, so a method added in only one place fails
// to compile.
static_assert(std::size(kMethods) == kMethodCount);
// Pins each input list's length, so adding or removing an input fails to compile until these
// counts are updated on purpose.
static_assert(std::size(kPatternMatchIn) == 9 && std::size(kLatinIn) == 6 && std::size(kPatternOcrIn) == 15 &&
              std::size(kTextAngleIn) == 4 && std::size(kPlateIn) == 3);

}  // namespace

// Built and checked entirely at compile time; a placement or table that Consistent rejects stops
// the build.
constexpr frame::Catalogue kCatalogue(kMethods, kCategories, kPlacements, g_methodIcons, g_categoryIcons);
static_assert(kCatalogue.Consistent());

// The table is a static member of the template instance for this catalogue, so each call returns
// the same object.
const ModuleResourceTable& Resources() { return frame::CatalogueResources<kCatalogue>::kTable; }

}  // namespace kelmar
