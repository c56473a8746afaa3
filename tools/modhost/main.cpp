// modhost: lists the catalogues of vision modules and runs any method once on
// image files, printing the results as JSON.
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "build_id.h"
#include "listing.h"
#include "run_command.h"
#include "talvix/host.hpp"
#include "usage_error.h"

namespace modhost {
namespace {

// Printed unchanged by --help or -h before any other work is done.
constexpr const char* kHelp = R"(usage:
  modhost list [MODULE] [--json] [--modules DIR]
  modhost run MODULE METHOD [NAME=VALUE ...] [--out DIR] [--keep-alpha] [--draw-level N]
              [--coordinate-system X,Y,ANGLE] [--background FILE] [--modules DIR]
              [--no-defaults] [--show-defaults] [--partial]
  modhost --version

list          the modules found, with their method counts
list MODULE   the module's catalogue: categories, methods, inputs and outputs
run           runs the method once on the inputs given and prints one JSON
              document: result, error, the method's and the host's warnings,
              the defaults filled in, outputs, drawing record and requests;
              METHOD is a method id, or #N for the method of index N (also
              one the module runs but does not list)

options:
  --version       the suite's version, the build (its type, compiler and
                  commit) and the module directory it looks in by default
  --json          list: print one JSON document instead of text
  --modules DIR   where modules are looked up by name (default:
                  VISION_MODULE_DIR when set, else the installed module
                  directory, else the build's)
  --out DIR       run: write each output frame as DIR/<name>.png, and
                  DIR/overlay.png (the input frame with the drawing record and
                  any "overlay" frame painted on it) when the run drew
                  something, and DIR/picture.png (the host's picture of a GPU
                  method without an output frame) when the run made one;
                  32-bit frames are written opaque, as the host shows them
  --keep-alpha    run: write 32-bit output frames with their own alpha channel
  --draw-level N  run: the drawing level, 0..2 (default 1)
  --coordinate-system X,Y,ANGLE
                  run: the run's coordinate system (origin in frame
                  coordinates, angle in degrees; default 0,0,0), which the
                  host's transforms of points and angles use
  --background FILE
                  run: with --out, the picture overlay.png is painted on when
                  the method has no frame input (an image file as for frames)
  --no-defaults   run: inputs left off reach the method unconnected instead
                  of holding the default their catalogue lists
  --show-defaults run: name on stderr each input that took its listed default
  --partial       run: read a cut or damaged picture as far as its decoder
                  gets, with a warning in the report, instead of refusing it

A MODULE is a name (<dir>/<name>.so) or the path of a module file. NAME is an
input's name as `modhost list MODULE` shows it; repeating a name gives an array.
An input left off takes the default its catalogue lists (a number, flag or
string), as a host fills it; one without a default reaches the method
unconnected. A number given outside the options its catalogue lists is passed
on with a warning.
Values by the input's type:
  frame               an image file (PNG, JPEG, BMP, PBM/PGM/PPM); grey pictures
                      become 8-bit frames, colour ones 32-bit with alpha 255;
                      a suffix :8, :24 or :32 forces the depth
  number              e.g. 12, -0.5, 1e3
  flag                true, false, 1 or 0
  string              UTF-8 text
  point               x,y
  line                x0,y0,x1,y1
  rectangular region, rectangle
                      cx,cy,w,h,angle (centre, width, height, angle)
  ring region, ring   cx,cy,r1,r2,a1,a2 (centre, radii, start and end angle)
  colour              r,g,b[,a] with components in 0..1, or #rrggbb
  coordinate system   x,y,angle
  data object         a file, read as bytes

Coordinates are frame coordinates in pixels: x to the right and y upwards
from the bottom-left corner of the picture, which is memory row 0 of the
bottom-up frame. Angles are in degrees, counter-clockwise.

Exit status: 0 when the method answered true, 1 when it answered false,
2 for a usage error (unknown module, method or input, a missing, unreadable,
cut or damaged file, a value that does not parse), with its cause on stderr.
)";

// Options are kept as the raw text given, with empty meaning not given. The draw level and
// coordinate system are parsed only once Main knows the command is run, so list can reject them as
// text.
struct CommandLine {
  std::vector<std::string> words;  // command and its operands
  std::string moduleDir;
  std::string outDir;
  std::string drawLevel;
  std::string coordinateSystem;
  std::string background;
  bool keepAlpha = false;
  bool noDefaults = false;
  bool showDefaults = false;
  bool partial = false;
  bool json = false;
  bool help = false;
  bool version = false;
};

// Walks argv once, so options may come before, between or after the operands, and an option given
// twice keeps its last value. Any word not starting with "--" is an operand, kept in order; that
// includes "-" and single-dash words other than -h.
CommandLine Parse(int argc, char** argv) {
  CommandLine cl;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument whatever it is: "--out --json" sets outDir to "--json" instead of
    // turning on --json.
    auto value = [&](std::string* into) {
      if (i + 1 >= argc) throw UsageError(arg + " needs a value");
      *into = argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      cl.help = true;
    } else if (arg == "--version") {
      cl.version = true;
    } else if (arg == "--json") {
      cl.json = true;
    } else if (arg == "--modules") {
      value(&cl.moduleDir);
    } else if (arg == "--out") {
      value(&cl.outDir);
    } else if (arg == "--draw-level") {
      value(&cl.drawLevel);
    } else if (arg == "--coordinate-system") {
      value(&cl.coordinateSystem);
    } else if (arg == "--background") {
      value(&cl.background);
    } else if (arg == "--keep-alpha") {
      cl.keepAlpha = true;
    } else if (arg == "--no-defaults") {
      cl.noDefaults = true;
    } else if (arg == "--show-defaults") {
      cl.showDefaults = true;
    } else if (arg == "--partial") {
      cl.partial = true;
    } else if (arg.starts_with("--")) {
      throw UsageError("unknown option " + arg);
    } else {
      cl.words.push_back(arg);
    }
  }
  return cl;
}

// The whole text must be a base-10 number from 0 to 2. For example, "1x" stops strtol at 'x' and
// is refused, and "" is refused by its emptiness check. A value too large for long comes back as
// LONG_MAX and fails the range test.
int ParseDrawLevel(const std::string& text) {
  char* end = nullptr;
  long level = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || level < 0 || level > 2) {
    throw UsageError("--draw-level takes 0, 1 or 2, not \"" + text + "\"");
  }
  return static_cast<int>(level);
}

// Reads exactly three numbers: the first two end at a comma and the last runs to the end of the
// text. For example, "10,20,45" gives 10, 20, 45. "1,2" finds no second comma and fails, and
// "1,2,3,4" leaves ",4" after strtod and fails. Empty fields, infinities and NaN are refused.
TCoordinateSystem ParseCoordinateSystem(const std::string& text) {
  double v[3];
  size_t start = 0;
  for (int k = 0; k < 3; ++k) {
    const size_t comma = k < 2 ? text.find(',', start) : text.size();
    // With no comma left, the part is made empty rather than read up to the end, and the check
    // below then refuses it.
    const std::string part = comma == std::string::npos ? std::string() : text.substr(start, comma - start);
    char* end = nullptr;
    v[k] = std::strtod(part.c_str(), &end);
    if (part.empty() || *end != '\0' || !std::isfinite(v[k]) || comma == std::string::npos) {
      throw UsageError("--coordinate-system takes x,y,angle, not \"" + text + "\"");
    }
    start = comma + 1;
  }
  return {v[0], v[1], v[2]};
}

// Help is answered before version, and both before the command is checked, so they succeed with
// any operands. An unknown option still fails first, inside Parse.
int Main(int argc, char** argv) {
  CommandLine cl = Parse(argc, argv);
  if (cl.help) {
    std::cout << kHelp;
    return 0;
  }
  if (cl.version) {
    std::cout << "modhost (vision suite) " VISION_VERSION "\n"
              << "build: " VISION_BUILD_TYPE ", " VISION_COMPILER ", commit " VISION_BUILD_COMMIT "\n"
              << "modules: " << talvix::DefaultModuleDirectory() << '\n';
    return 0;
  }
  if (cl.words.empty()) throw UsageError("no command (try modhost --help)");
  // The module directory is settled here for both commands.
  const std::string dir = cl.moduleDir.empty() ? talvix::DefaultModuleDirectory() : cl.moduleDir;
  const std::string& command = cl.words[0];
  if (command == "list") {
    // List refuses every run-only option instead of ignoring it.
    if (!cl.outDir.empty() || !cl.drawLevel.empty() || cl.keepAlpha) {
      throw UsageError("--out, --keep-alpha and --draw-level are for run");
    }
    if (!cl.coordinateSystem.empty() || !cl.background.empty()) {
      throw UsageError("--coordinate-system and --background are for run");
    }
    if (cl.noDefaults || cl.showDefaults || cl.partial) {
      throw UsageError("--no-defaults, --show-defaults and --partial are for run");
    }
    if (cl.words.size() > 2) throw UsageError("list takes at most one module");
    // One word lists all modules in dir; a second word names the module whose catalogue is shown.
    return cl.words.size() == 1 ? ListModules(dir, cl.json) : ListCatalogue(cl.words[1], dir, cl.json);
  }
  if (command == "run") {
    if (cl.json) throw UsageError("--json is for list (run always prints JSON)");
    if (cl.words.size() < 3) throw UsageError("run needs MODULE and METHOD");
    RunRequest r;
    r.module = cl.words[1];
    r.method = cl.words[2];
    // Every word after MODULE and METHOD is passed on unparsed as an input assignment.
    r.assignments.assign(cl.words.begin() + 3, cl.words.end());
    r.moduleDir = dir;
    r.outDir = cl.outDir;
    r.keepAlpha = cl.keepAlpha;
    r.noDefaults = cl.noDefaults;
    r.showDefaults = cl.showDefaults;
    r.partialPictures = cl.partial;
    // Without --draw-level, the level and the coordinate system keep whatever RunRequest holds by
    // default.
    if (!cl.drawLevel.empty()) r.drawLevel = ParseDrawLevel(cl.drawLevel);
    if (!cl.coordinateSystem.empty()) r.coordinateSystem = ParseCoordinateSystem(cl.coordinateSystem);
    r.background = cl.background;
    // The method's answer becomes the exit status, as the help text describes.
    return RunMethodOnce(r);
  }
  throw UsageError("unknown command \"" + command + "\" (list or run)");
}

// The message on one line, even when it quotes a value with line breaks.
std::string OneLine(std::string text) {
  // The step of 2 skips the two characters just written. For example, in "a\nb" the break at index
  // 1 becomes "\\n", and the search resumes at index 3, at 'b'.
  for (size_t i = 0; (i = text.find_first_of("\r\n", i)) != std::string::npos; i += 2) {
    text.replace(i, 1, text[i] == '\n' ? "\\n" : "\\r");
  }
  return text;
}

}  // namespace
}  // namespace modhost

// Every std::exception, usage errors and others alike, ends the program with its message on one
// stderr line and exit status 2.
int main(int argc, char** argv) {
  try {
    return modhost::Main(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "modhost: " << modhost::OneLine(e.what()) << '\n';
    return 2;
  }
}
