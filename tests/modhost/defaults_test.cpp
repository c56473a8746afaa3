// Listed defaults: every method of every module answers the same with its
// listed defaults left off (the host fills them) as with them given, and the
// report names what was filled; values outside a listed option set warn.
#include "defaults.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "modhost_cli.h"
#include "run_command.h"

namespace modhost_test {
namespace {

using nlohmann::json;

// ListedDefault takes the Default entry of a property string, dropping the quotes around a string,
// so "Default='?'" gives "?", and gives nothing when there is no Default entry or the input is a
// data object or region.
TEST(ModhostDefaults, PropertyStringsGiveDefaultsAndOptions) {
  // Only the type and the property string vary between cases, and the input name is always "x".
  const auto input = [](int type, const char16_t* properties) { return talvix::ParamInfo{type, u"x", properties}; };
  struct Case {
    talvix::ParamInfo in;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {input(ptNumber, u"Min=0;Max=1;Default=0.5"), "0.5"},
      {input(ptNumber, u"EditType=Threshold; Default=0.25;"), "0.25"},
      {input(ptFlag, u"Default=true"), "true"},
      {input(ptString, u"Default='?'"), "?"},
      {input(ptString, u"Default=''"), ""},
      {input(ptNumber, u"Min=0;Max=1"), std::nullopt},
      {input(ptDataObject, u"Default=''"), std::nullopt},  // a data object names no value a host fills
      {input(ptRectangularRegion, u"EditType=ScanRectRegion"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(talvix::ToUtf8(c.in.properties));
    EXPECT_EQ(modhost::ListedDefault(c.in), c.value);
  }
  // The label 'Inside, or: not' holds a comma and a colon inside its quotes, yet only the keys 0,
  // 1 and 2 come back, so quoted labels must not split entries.
  EXPECT_EQ(modhost::ListedOptions(input(ptNumber, u"Default=1;Options=0: 'Ignore', 1: 'Inside, or: not', 2: 'All'")),
            (std::vector<double>{0, 1, 2}));
  EXPECT_TRUE(modhost::ListedOptions(input(ptNumber, u"Default=1")).empty());
}

// Runs in this process: a run each way for all of the suite's methods, on a
// small picture.
TEST(ModhostDefaults, EveryMethodAnswersTheSameWithItsDefaultsLeftOffOrGiven) {
  TempDir dir;
  const Picture scene = ReadPng(kSamples + "/scene_grey.png");
  // Every fifth pixel of the 320 x 240 scene makes a 64 x 48 picture; the largest reads, x = 315
  // and y = 235, stay inside the scene.
  Picture small{64, 48, 1, {}};
  for (int y = 0; y < small.height; ++y) {
    for (int x = 0; x < small.width; ++x) small.bytes.push_back(scene.at(x * 5, y * 5)[0]);
  }
  const std::string picture = dir / "small.png";
  WritePng(small, picture);
  talvix::SetDataDirectory(dir.path().string());
  const std::string moduleDir = talvix::DefaultModuleDirectory();
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(moduleDir)) {
    if (e.path().extension() == ".so") files.push_back(e.path());
  }
  // Sorting makes the order of the modules, and so of the traced failures, the same on every run.
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 21u);
  int methods = 0, filled = 0;
  for (const fs::path& file : files) {
    std::string error;
    const std::unique_ptr<talvix::Module> m = talvix::Module::load(file.string(), &error);
    ASSERT_TRUE(m) << error;
    for (const talvix::MethodInfo& method : m->catalogue().methods) {
      const std::string id = talvix::ToUtf8(method.id);
      SCOPED_TRACE(file.stem().string() + " " + id);
      modhost::RunRequest leftOff;
      leftOff.module = file.string();
      leftOff.method = id;
      // The given request starts as a copy of leftOff and sets noDefaults, so the host fills
      // nothing and its defaults must come from the assignments added below.
      modhost::RunRequest given = leftOff;
      given.noDefaults = true;
      json names = json::object();
      for (const talvix::ParamInfo& in : method.inputs) {
        const std::string name = talvix::ToUtf8(in.name);
        // Frame inputs go to both requests, so the two runs differ only in who supplies the listed
        // defaults.
        if (in.type == ptFrame) {
          leftOff.assignments.push_back(name + "=" + picture);
          given.assignments.push_back(name + "=" + picture);
        } else if (const std::optional<std::string> value = modhost::ListedDefault(in)) {
          given.assignments.push_back(name + "=" + *value);
          names[name] = true;
        }
      }
      json a = modhost::RunReport(leftOff), b = modhost::RunReport(given);
      ++methods;
      // Equal counts, with every reported name found in names, mean the host filled exactly the
      // inputs that have a listed default.
      EXPECT_EQ(a["defaults"].size(), names.size());
      for (const auto& [name, value] : a["defaults"].items()) EXPECT_TRUE(names.contains(name)) << name;
      filled += static_cast<int>(a["defaults"].size());
      EXPECT_EQ(b["defaults"], json::object());
      // Only the defaults field may differ, so it is dropped before the two reports are compared.
      a.erase("defaults");
      b.erase("defaults");
      EXPECT_EQ(a, b);
    }
  }
  EXPECT_GE(methods, 160);
  // More fills than methods shows that the comparison exercised defaults rather than passing on
  // methods that have none.
  EXPECT_GT(filled, methods);
}

TEST(ModhostDefaults, ReportNamesTheFilledInputsAndWarnsOutsideTheOptions) {
  TempDir dir;
  const std::string frame = "Input frame=" + kSamples + "/scene_grey.png";
  // With New depth given, only Type of interpolation is left off, so --show-defaults prints one
  // line for it.
  Result r = RunModhost({"run", "ilvant", "resize", frame, "New width=40", "New depth=30", "--show-defaults"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.json()["defaults"], json::parse(R"({"Type of interpolation": 0})"));
  EXPECT_EQ(r.json()["hostWarnings"], json::array());
  EXPECT_EQ(r.err, "modhost: input \"Type of interpolation\" left off: its listed default 0\n");
  // A value of 7 lies outside the options 0, 1 and 2, so it warns, yet the run still succeeds with
  // 7 passed through.
  r = RunModhost({"run", "ilvant", "resize", frame, "New width=40", "--no-defaults", "Type of interpolation=7"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.json()["defaults"], json::object());
  EXPECT_EQ(r.json()["hostWarnings"],
            json::parse(R"(["input \"Type of interpolation\": 7 is not among its listed options (0, 1, 2); )"
                        R"(it is passed to the method as given"])"));
}

}  // namespace
}  // namespace modhost_test
