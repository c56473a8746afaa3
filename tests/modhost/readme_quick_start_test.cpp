// The README's quick start runs as written: each command answers true, and
// its output holds every `token` of the comment line that follows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modhost_cli.h"

namespace modhost_test {
namespace {

struct Step {
  std::vector<std::string> args;    // after "build/bin/modhost"
  std::vector<std::string> expect;  // the `tokens` of the comment after it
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
    EXPECT_EQ(r.status, 0) << s.args[1] << ": " << r.err << r.out;
    EXPECT_FALSE(s.expect.empty()) << s.args[1] << " has no answer shown";
    for (const std::string& token : s.expect) EXPECT_NE(r.out.find(token), std::string::npos) << token << "\n" << r.out;
  }
}

}  // namespace
}  // namespace modhost_test
