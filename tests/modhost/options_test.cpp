// `modhost run` options: the run's coordinate system and the background of
// the overlay picture.
#include <gtest/gtest.h>

#include "modhost_cli.h"

namespace modhost_test {
namespace {

using nlohmann::json;

// Without the option the point comes back as given, (1, 0). With "10,20,90" the expected (10, 21)
// is that point turned by 90 degrees to (0, 1) and then moved by (10, 20).
TEST(ModhostOptions, CoordinateSystemCarriesTheConstructorsInputs) {
  TempDir dir;
  const std::vector<std::string> run = {"run", "pranel", "create_point", "X coordinate=1", "Y coordinate=0"};
  Result r = RunModhost(run, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.json()["outputs"]["Output point"], json::parse(R"([{"x": 1.0, "y": 0.0}])"));
  // The same run with the option appended, so the result differs only by the coordinate system.
  std::vector<std::string> turned = run;
  turned.insert(turned.end(), {"--coordinate-system", "10,20,90"});
  r = RunModhost(turned, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const json p = r.json()["outputs"]["Output point"][0];
  EXPECT_NEAR(p["x"].get<double>(), 10, 1e-9);
  EXPECT_NEAR(p["y"].get<double>(), 21, 1e-9);
}

// --version says which build answers: the suite's version from the project,
// the build type, compiler and commit, and where modules are looked up.
TEST(ModhostOptions, VersionNamesTheSuiteAndTheBuild) {
  TempDir dir;
  const Result r = RunModhost({"--version"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string cmake = ReadFile(VISION_SOURCE_DIR "/CMakeLists.txt");
  // The version is the word after " VERSION " following "project(". The offset 9 skips exactly
  // those 9 characters; for example "project(vision VERSION 1.2.3 LANGUAGES" yields "1.2.3".
  const size_t at = cmake.find(" VERSION ", cmake.find("project("));
  ASSERT_NE(at, std::string::npos);
  const std::string version = cmake.substr(at + 9, cmake.find(' ', at + 9) - at - 9);
  // rfind at position 0 returning 0 means the output starts with this line.
  EXPECT_EQ(r.out.rfind("modhost (vision suite) " + version + "\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\nbuild: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(", commit "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nmodules: /"), std::string::npos) << r.out;
  EXPECT_NE(RunModhost({"--help"}, dir).out.find("--version"), std::string::npos);
}

// Each case must exit with 2 and a "modhost: " message. The cases are a coordinate system with two
// values, one with a value that is not a number, a background file that does not exist, and the
// option given to `list`, which does not take it.
TEST(ModhostOptions, BadValuesAreUsageErrors) {
  TempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"run", "pranel", "create_point", "--coordinate-system", "1,2"},
        std::vector<std::string>{"run", "pranel", "create_point", "--coordinate-system", "1,2,x"},
        std::vector<std::string>{"run", "pranel", "create_point", "--background", (dir / "missing.png"), "--out",
                                 dir / "out"},
        std::vector<std::string>{"list", "pranel", "--coordinate-system", "0,0,0"}}) {
    const Result r = RunModhost(args, dir);
    // The last argument is printed so that a failure shows which case it was.
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_NE(r.err.find("modhost: "), std::string::npos);
  }
}

TEST(ModhostOptions, BackgroundCarriesTheOverlayOfADrawingMethod) {
  TempDir dir;
  // A 40 x 30 RGB picture with every byte set to 60, so any pixel the box leaves alone reads 60.
  Picture bg{40, 30, 3, std::vector<uint8_t>(40 * 30 * 3, 60)};
  WritePng(bg, dir / "bg.png");
  const std::vector<std::string> run = {
      "run",        "selvor",     "draw_color_box", "Color=1,1,1", "Coordinate X=5", "Coordinate Y=5",
      "Width W=10", "Depth D=10", "--out",          dir / "out"};
  Result r = RunModhost(run, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.json()["overlay"].is_null());  // no frame input, no background: no picture
  std::vector<std::string> withBg = run;
  withBg.insert(withBg.end(), {"--background", dir / "bg.png"});
  r = RunModhost(withBg, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  // The overlay takes its size from the background.
  EXPECT_EQ(r.json()["overlay"]["width"], 40);
  const Picture out = ReadPng(dir / "out/overlay.png");
  ASSERT_EQ(out.width, 40);
  EXPECT_EQ(out.at(35, 2)[0], 60);             // the background
  // ReadPng counts rows from the top, so row 10 counted from the bottom of a 30-row picture is 30
  // - 1 - 10 = 19.
  EXPECT_EQ(out.at(10, 30 - 1 - 10)[0], 255);  // the box, rows counted from the bottom
}

}  // namespace
}  // namespace modhost_test
