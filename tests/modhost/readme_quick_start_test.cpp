// The README's quick start runs as written: each command answers true, and
// each `"key": value` of the comment line after it is an output of its
// report, in the report's order, whose value is the one shown (an object
// shown may leave keys out; arrays hold exactly the elements shown).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "modhost_cli.h"

namespace modhost_test {
namespace {

using json = nlohmann::ordered_json;  // keys in the report's order

struct Step {
  std::vector<std::string> args;    // after "build/bin/modhost"
  std::vector<std::string> expect;  // the `"key": value` tokens of the comment after it
};

// Shell words of one line: plain words and "double-quoted" ones.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  std::string word;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) out.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) out.push_back(word);
  return out;
}

// Whether the report's value holds what the README shows: the same number,
// text or flag; an array of as many elements, each shown by its own; an
// object whose every key shown holds the value shown.
bool Shows(const json& value, const json& shown) {
  if (shown.is_object()) {
    if (!value.is_object()) return false;
    for (const auto& [key, part] : shown.items()) {
      if (!value.contains(key) || !Shows(value[key], part)) return false;
    }
    return true;
  }
  if (shown.is_array()) {
    if (!value.is_array() || value.size() != shown.size()) return false;
    for (size_t i = 0; i < shown.size(); ++i) {
      if (!Shows(value[i], shown[i])) return false;
    }
    return true;
  }
  if (shown.is_number()) return value.is_number() && value.get<double>() == shown.get<double>();
  return value == shown;
}

std::vector<Step> QuickStart() {
  const std::string readme = ReadFile(VISION_SOURCE_DIR "/README.md");
  const size_t begin = readme.find("<!-- quick start -->"), end = readme.find("<!-- end of the quick start -->");
  if (begin == std::string::npos || end == std::string::npos) return {};
  std::vector<Step> steps;
  std::istringstream lines(readme.substr(begin, end - begin));
  const std::string command = "build/bin/modhost ";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(command, 0) == 0) {
      steps.push_back({Words(line.substr(command.size())), {}});
    } else if (!steps.empty() && line.rfind("# ->", 0) == 0) {
      for (size_t at = line.find('`'); at != std::string::npos; at = line.find('`', at)) {
        const size_t close = line.find('`', at + 1);
        if (close == std::string::npos) break;
        steps.back().expect.push_back(line.substr(at + 1, close - at - 1));
        at = close + 1;
      }
    }
  }
  return steps;
}

TEST(ReadmeQuickStart, EveryCommandAnswersAsShown) {
  const std::vector<Step> steps = QuickStart();
  ASSERT_GE(steps.size(), 4u) << "the README's quick start is missing or lost its commands";
  TempDir dir;
  for (Step s : steps) {
    for (std::string& a : s.args) {
      const size_t at = a.find("=samples/");
      if (at != std::string::npos) a = a.substr(0, at + 1) + VISION_SOURCE_DIR "/" + a.substr(at + 1);
    }
    const Result r = RunModhost(s.args, dir);
    ASSERT_EQ(r.status, 0) << s.args[1] << ": " << r.err << r.out;
    EXPECT_FALSE(s.expect.empty()) << s.args[1] << " has no answer shown";
    const json outputs = json::parse(r.out)["outputs"];
    std::vector<std::string> order;
    for (const auto& [key, value] : outputs.items()) order.push_back(key);
    size_t last = 0;
    for (const std::string& token : s.expect) {
      SCOPED_TRACE(s.args[1] + ": " + token);
      const json shown = json::parse("{" + token + "}");
      ASSERT_EQ(shown.size(), 1u);
      const std::string& key = shown.begin().key();
      const auto at = std::find(order.begin(), order.end(), key);
      ASSERT_NE(at, order.end()) << "no output of that name in\n" << outputs.dump();
      const size_t position = static_cast<size_t>(at - order.begin()) + 1;
      EXPECT_GT(position, last) << "shown out of the report's order";
      last = position;
      EXPECT_TRUE(Shows(outputs[key], shown.begin().value())) << outputs[key].dump();
    }
  }
}

TEST(ReadmeQuickStart, ValuesAreComparedKeyByKeyAndInFull) {
  const json report = json::parse(R"({"a": [{"x": 1.0, "y": 2.0}, {"x": 3.0, "y": 4.0}], "b": ["t"]})");
  EXPECT_TRUE(Shows(report["a"], json::parse(R"([{"x": 1.0}, {"x": 3.0}])")));
  EXPECT_FALSE(Shows(report["a"], json::parse(R"([{"x": 3.0}, {"x": 1.0}])")));  // another order
  EXPECT_FALSE(Shows(report["a"], json::parse(R"([{"x": 1.0}])")));              // an element left out
  EXPECT_FALSE(Shows(report["a"], json::parse(R"([{"y": 1.0}, {"x": 3.0}])")));  // a value in another key
  EXPECT_FALSE(Shows(report["b"], json::parse(R"(["u"])")));
}

}  // namespace
}  // namespace modhost_test
