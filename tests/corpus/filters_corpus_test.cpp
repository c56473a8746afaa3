// Filter operations (jorvel's convolutions, binary morphology, skeleton and
// flat field; wostra's GPU filter requests) on photographs cut to odd sizes
// and on frames of one row or one column, each output compared pixel for
// pixel (B, G, R) with the picture an exact oracle of the operation's
// definition drew.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "corpus_runner.h"
#include "host_run.h"
#include "module_run.h"
#include "pixel_judge.h"

namespace {

// "name=v[,v...];name=..." as (name, numbers) in order.
std::vector<std::pair<std::string, std::vector<double>>> Inputs(const std::string& cells) {
  std::vector<std::pair<std::string, std::vector<double>>> out;
  std::istringstream in(cells);
  std::string cell;
  while (std::getline(in, cell, ';')) {
    const size_t eq = cell.find('=');
    if (eq == std::string::npos) continue;
    std::vector<double> values;
    std::istringstream list(cell.substr(eq + 1));
    std::string v;
    while (std::getline(list, v, ',')) values.push_back(std::stod(v));
    out.emplace_back(cell.substr(0, eq), values);
  }
  return out;
}

TEST(Corpus, Filters) {
  corpus::Family family("filters");
  family.run([&](const corpus::Case& c, std::string* answer) {
    const int bpp = static_cast<int>(c.number("depth"));
    const bool wostra = c.at("module") == "wostra";
    corpus::HostRun op(c.at("module"), c.at("op"));
    op.ctx.setFrame(wostra ? u"input frame" : u"Input frame", c.picture(bpp));
    if (!c.at("white").empty()) op.ctx.setFrame(u"White calibration frame", c.frame(c.name() + ".white.png", bpp));
    for (const auto& [name, values] : Inputs(c.at("inputs"))) op.ctx.setNumbers(talvix::ToU16(name), values);
    const talvix::RunResult r = op();
    if (!r.ok) return corpus::Verdict::kNone;
    if (wostra) {
      // The request: the service of the method's group, carrying its index
      // and any array given.
      const auto requests = op.ctx.inspection().requests();
      uint64_t index = 0;
      if (requests.size() != 1 || requests[0].name != talvix::ToU16(c.at("service")) ||
          requests[0].block.size() < 280) {
        *answer = "not one request to " + c.at("service");
        return corpus::Verdict::kWrong;
      }
      std::memcpy(&index, requests[0].block.data() + 272, sizeof index);
      if (static_cast<int>(index) != op.index) {
        *answer = "method index " + std::to_string(index) + " in the request";
        return corpus::Verdict::kWrong;
      }
      // A kernel or structure element given ends the block, one float each.
      for (const auto& [name, values] : Inputs(c.at("inputs"))) {
        if (values.size() < 9) continue;
        const auto& block = requests[0].block;
        for (size_t k = 0; k < values.size(); ++k) {
          float sent = 0;
          std::memcpy(&sent, block.data() + block.size() - 4 * (values.size() - k), sizeof sent);
          if (sent != static_cast<float>(values[k])) {
            *answer = "element " + std::to_string(k) + " of " + name + " sent as " + std::to_string(sent);
            return corpus::Verdict::kWrong;
          }
        }
      }
    }
    return corpus::JudgeFrame(c, op.ctx.frame(wostra ? u"input frame" : u"Output frame"),
                              static_cast<int>(c.number("out_depth", bpp)), answer);
  });
}

}  // namespace
