#include "corpus_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "image_io.h"

namespace corpus {
namespace {

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, '\t')) cells.push_back(cell);
  if (!line.empty() && line.back() == '\t') cells.push_back("");
  return cells;
}

std::string CountsPath(const std::string& family) { return SourceDir() + "/corpus/" + family + "/counts.tsv"; }

bool Recording() {
  const char* v = std::getenv("CORPUS_RECORD");
  return v && *v && std::string(v) != "0";
}

}  // namespace

std::string SourceDir() { return VISION_SOURCE_DIR; }
std::string BinaryDir() { return VISION_BINARY_DIR; }

std::vector<std::map<std::string, std::string>> ReadTable(const std::string& path, std::string* error) {
  std::ifstream in(path);
  std::vector<std::map<std::string, std::string>> rows;
  if (!in) {
    *error = "cannot read " + path;
    return rows;
  }
  std::string line;
  std::vector<std::string> header;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells = Split(line);
    if (header.empty()) {
      header = cells;
      continue;
    }
    if (cells.size() > header.size()) {
      *error = path + ": more cells than columns in: " + line;
      return {};
    }
    std::map<std::string, std::string> row;
    for (size_t i = 0; i < header.size(); ++i) row[header[i]] = i < cells.size() ? cells[i] : "";
    rows.push_back(std::move(row));
  }
  return rows;
}

const std::string& Case::at(const std::string& column) const {
  static const std::string empty;
  auto it = cells.find(column);
  return it == cells.end() ? empty : it->second;
}

double Case::number(const std::string& column, double fallback) const {
  const std::string& v = at(column);
  return v.empty() ? fallback : std::stod(v);
}

std::vector<double> Case::numbers(const std::string& column) const {
  std::vector<double> out;
  std::istringstream in(at(column));
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(std::stod(item));
  return out;
}

std::string Case::picturePath() const { return BinaryDir() + "/corpus/" + family + "/" + name() + ".png"; }

namespace {
talvix::FrameBuffer Read(const std::string& path, int bpp) {
  std::string error;
  talvix::FrameBuffer f = modhost::ReadImage(path, bpp, &error);
  if (!error.empty()) ADD_FAILURE() << error << " (build the corpus_pictures target)";
  return f;
}
}  // namespace

talvix::FrameBuffer Case::picture(int bpp) const { return Read(picturePath(), bpp); }

talvix::FrameBuffer Case::frame(const std::string& file, int bpp) const {
  return Read(BinaryDir() + "/corpus/" + family + "/" + file, bpp);
}

std::u16string Utf16(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : 2;
    char16_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : (b & 0x0F);
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
    out.push_back(c);
    i += extra + 1;
  }
  return out;
}

Verdict JudgeText(bool ok, const std::string& text, const std::string& truth) {
  if (!ok || text.empty()) return Verdict::kNone;
  return text == truth ? Verdict::kRight : Verdict::kWrong;
}

Family::Family(std::string name) : name_(std::move(name)) {
  std::string error;
  for (auto& row : ReadTable(SourceDir() + "/corpus/" + name_ + "/cases.tsv", &error)) {
    Case c{name_, std::move(row)};
    if (measured_.emplace(c.variation(), Counts{}).second) order_.push_back(c.variation());
    cases_.push_back(std::move(c));
  }
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_FALSE(cases_.empty()) << name_ << ": no cases";
}

void Family::tally(const Case& c, Verdict v, const std::string& answer) {
  Counts& n = measured_[c.variation()];
  switch (v) {
    case Verdict::kRight:
      ++n.right;
      break;
    case Verdict::kWrong:
      ++n.wrong;
      wrongs_.push_back(c.name() + ": answered \"" + answer + "\", truth \"" + c.truth() + "\"");
      break;
    case Verdict::kNone:
      ++n.none;
      nones_ += (nones_.empty() ? "" : " ") + c.name();
      break;
  }
}

void Family::run(const std::function<Verdict(const Case&, std::string* answer)>& judge) {
  for (const Case& c : cases_) {
    SCOPED_TRACE(c.name());
    std::string answer;
    const Verdict v = judge(c, &answer);
    tally(c, v, answer);
  }
  finish();
}

void Family::finish() {
  std::ostringstream table;
  table << "corpus " << name_ << "\n  variation      right  wrong   none\n";
  Counts total;
  for (const std::string& v : order_) {
    const Counts& n = measured_[v];
    char line[96];
    std::snprintf(line, sizeof line, "  %-12s %7d %6d %6d\n", v.c_str(), n.right, n.wrong, n.none);
    table << line;
    total.right += n.right;
    total.wrong += n.wrong;
    total.none += n.none;
  }
  char line[96];
  std::snprintf(line, sizeof line, "  %-12s %7d %6d %6d\n", "all", total.right, total.wrong, total.none);
  table << line;
  for (const std::string& w : wrongs_) table << "  wrong: " << w << "\n";
  if (!nones_.empty()) table << "  none: " << nones_ << "\n";
  std::printf("%s", table.str().c_str());

  if (Recording()) {
    std::ofstream out(CountsPath(name_));
    out << "variation\tright\twrong\tnone\n";
    for (const std::string& v : order_)
      out << v << '\t' << measured_[v].right << '\t' << measured_[v].wrong << '\t' << measured_[v].none << '\n';
    EXPECT_TRUE(out.good()) << "cannot write " << CountsPath(name_);
    std::printf("  recorded in %s\n", CountsPath(name_).c_str());
    return;
  }

  std::string error;
  const auto recorded = ReadTable(CountsPath(name_), &error);
  ASSERT_TRUE(error.empty()) << error << "; record the counts with CORPUS_RECORD=1";
  std::map<std::string, Counts> want;
  for (const auto& row : recorded)
    want[row.at("variation")] = {std::stoi(row.at("right")), std::stoi(row.at("wrong")), std::stoi(row.at("none"))};
  for (const std::string& v : order_) {
    auto it = want.find(v);
    if (it == want.end()) {
      ADD_FAILURE() << name_ << ": variation " << v << " has no recorded counts; record with CORPUS_RECORD=1";
      continue;
    }
    const Counts& n = measured_[v];
    EXPECT_GE(n.right, it->second.right) << name_ << " " << v << ": fewer right answers than recorded";
    EXPECT_LE(n.wrong, it->second.wrong) << name_ << " " << v << ": more wrong answers than recorded";
    if (n.right > it->second.right || n.wrong < it->second.wrong)
      std::printf("  %s gained on the record: raise it with CORPUS_RECORD=1\n", v.c_str());
  }
  for (const auto& [v, n] : want)
    EXPECT_TRUE(measured_.count(v)) << name_ << ": recorded variation " << v << " has no cases any more";
}

}  // namespace corpus
