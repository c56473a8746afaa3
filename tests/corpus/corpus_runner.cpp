/*
 * Loads a family's cases from cases.tsv, runs a judge on each case, prints per-variation totals,
 * and checks the verdicts against the family's verdicts.tsv record. ReadTable turns a
 * tab-separated file into rows keyed by header, and both the Family constructor and ReadRecord use
 * it. Family::run fills measured_ (and errors_ when precisions are given), then calls finish;
 * finishErrors, which needs errors_, runs after finish. Both reread CORPUS_RECORD and let Compare
 * or CompareErrors decide what fails and what gets written back to the record.
 */
#include "corpus_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>

#include "error_record.h"
#include "image_io.h"

namespace corpus {
namespace {

// getline drops an empty last field, so a line ending in a tab gets an explicit empty cell:
// "a\tb\t" gives {"a","b",""}, while "a\t\tb" already gives {"a","","b"}.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, '\t')) cells.push_back(cell);
  if (!line.empty() && line.back() == '\t') cells.push_back("");
  return cells;
}

std::string RecordPath(const std::string& family) { return SourceDir() + "/corpus/" + family + "/verdicts.tsv"; }

enum class Recording { kNo, kGains, kAll };

// Unset, empty or "0" means kNo, "all" means kAll, and any other value, such as "1", means kGains.
Recording RecordingMode() {
  const char* v = std::getenv("CORPUS_RECORD");
  if (!v || !*v || std::string(v) == "0") return Recording::kNo;
  return std::string(v) == "all" ? Recording::kAll : Recording::kGains;
}

// Answers are kept on one line of the record.
std::string OneLine(std::string s) {
  // A tab would shift the record's columns and a newline would start a new row in verdicts.tsv.
  for (char& ch : s)
    if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
  return s;
}

// Message text for faults and gains; a wrong outcome carries its quoted answer.
std::string Described(const Outcome& o) {
  switch (o.verdict) {
    case Verdict::kRight:
      return "right";
    case Verdict::kWrong:
      return "answered \"" + o.answer + "\"";
    case Verdict::kNone:
      break;
  }
  return "read nothing";
}

}  // namespace

std::string SourceDir() { return VISION_SOURCE_DIR; }
std::string BinaryDir() { return VISION_BINARY_DIR; }

// The first line that is neither empty nor a comment is the header. number counts every physical
// line, comments included, so Row::line is the file's own line number. *error is set only when the
// file cannot be opened or a row is too wide.
std::vector<Row> ReadTable(const std::string& path, std::string* error) {
  std::ifstream in(path);
  std::vector<Row> rows;
  if (!in) {
    *error = "cannot read " + path;
    return rows;
  }
  std::string line;
  std::vector<std::string> header;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Strips the CR of CRLF files so the last cell and the '#' test see clean text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells = Split(line);
    if (header.empty()) {
      header = cells;
      continue;
    }
    if (cells.size() > header.size()) {
      *error = path + ":" + std::to_string(number) + ": more cells than columns";
      // One bad row discards every row read so far.
      return {};
    }
    Row row{number, {}};
    // Short rows are padded: with header name,variation,truth the line "a\tb" gets truth "".
    for (size_t i = 0; i < header.size(); ++i) row.cells[header[i]] = i < cells.size() ? cells[i] : "";
    rows.push_back(std::move(row));
  }
  return rows;
}

const std::string& Case::at(const std::string& column) const {
  // A static empty string, so the returned reference stays valid after the call.
  static const std::string empty;
  auto it = cells.find(column);
  return it == cells.end() ? empty : it->second;
}

double Case::number(const std::string& column, double fallback) const {
  const std::string& v = at(column);
  // std::stod throws on text that is not a number; Family::run catches it and names the row.
  return v.empty() ? fallback : std::stod(v);
}

// "1,2,3" gives {1,2,3} and an empty cell gives an empty vector; an empty item such as in "1,,2"
// makes std::stod throw.
std::vector<double> Case::numbers(const std::string& column) const {
  std::vector<double> out;
  std::istringstream in(at(column));
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(std::stod(item));
  return out;
}

std::string Case::picturePath() const { return BinaryDir() + "/corpus/" + family + "/" + name() + ".png"; }

namespace {
// A failed read adds a nonfatal failure and still returns the buffer, so the judge runs on it.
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

// ok=false or an empty text gives none whatever the truth is; "ABC" against truth "ABC" is right;
// any nonempty text against an empty truth is wrong.
Verdict JudgeText(bool ok, const std::string& text, const std::string& truth) {
  if (!ok || text.empty()) return Verdict::kNone;
  return text == truth ? Verdict::kRight : Verdict::kWrong;
}

const char* VerdictName(Verdict v) {
  switch (v) {
    case Verdict::kRight:
      return "right";
    case Verdict::kWrong:
      return "wrong";
    case Verdict::kNone:
      break;
  }
  return "none";
}

// Missing columns read as empty, so an empty verdict cell is an error. A row with a bad verdict is
// still kept as none. Each error overwrites the previous one, so only the last is reported.
std::map<std::string, Outcome> ReadRecord(const std::string& path, std::string* error) {
  std::map<std::string, Outcome> record;
  for (const Row& row : ReadTable(path, error)) {
    const auto cell = [&](const char* column) {
      auto it = row.cells.find(column);
      return it == row.cells.end() ? std::string() : it->second;
    };
    Outcome o{cell("variation"), Verdict::kNone, cell("answer")};
    const std::string v = cell("verdict");
    if (v == "right")
      o.verdict = Verdict::kRight;
    else if (v == "wrong")
      o.verdict = Verdict::kWrong;
    else if (v != "none")
      *error = path + ":" + std::to_string(row.line) + ": verdict \"" + v + "\" is not right, wrong or none";
    // For a duplicate name, the first row's outcome stays in the map.
    if (!record.emplace(cell("name"), std::move(o)).second)
      *error = path + ":" + std::to_string(row.line) + ": picture " + cell("name") + " recorded twice";
  }
  return record;
}

// Failures are reported with EXPECT, so the family is still built from whatever rows were read.
Family::Family(std::string name) : name_(std::move(name)) {
  std::string error;
  for (auto& row : ReadTable(SourceDir() + "/corpus/" + name_ + "/cases.tsv", &error)) {
    Case c{name_, std::move(row.cells), row.line};
    // order_ keeps the first-appearance order of variations for the printed table.
    if (std::find(order_.begin(), order_.end(), c.variation()) == order_.end()) order_.push_back(c.variation());
    cases_.push_back(std::move(c));
  }
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_FALSE(cases_.empty()) << name_ << ": no cases";
}

void Family::run(const std::function<Verdict(const Case&, std::string* answer)>& judge) {
  // With an empty precision list, errors_ stays empty and finishErrors is skipped.
  run({}, [&](const Case& c, std::string* answer, Errors*) { return judge(c, answer); });
}

void Family::run(std::vector<Precision> precision,
                 const std::function<Verdict(const Case&, std::string* answer, Errors* errors)>& judge) {
  precision_ = std::move(precision);
  for (const Case& c : cases_) {
    SCOPED_TRACE(c.name());
    std::string answer;
    Errors errors;
    try {
      // A case whose judge throws gets no entry in measured_, so it is left out of the totals, the
      // comparison and the written record.
      const Verdict v = judge(c, &answer, &errors);
      // The answer is kept, flattened to one line, only for wrong verdicts.
      measured_[c.name()] = {c.variation(), v, v == Verdict::kWrong ? OneLine(answer) : ""};
      // Errors are kept only for right answers, and only when precisions were given.
      if (v == Verdict::kRight && !precision_.empty()) errors_[c.name()] = std::move(errors);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "corpus/" << name_ << "/cases.tsv:" << c.row << " (" << c.name()
                    << "): a cell cannot be read: " << e.what();
    }
  }
  // finish always runs first; finishErrors depends on the same run.
  finish();
  if (!precision_.empty()) finishErrors();
}

// For each measure, prints the mean and the largest error over the right pictures that reported
// that measure; with no such picture it prints 0.000 for both.
void Family::finishErrors() {
  for (const Precision& p : precision_) {
    double sum = 0, most = 0;
    int n = 0;
    for (const auto& [picture, errors] : errors_) {
      auto e = errors.find(p.measure);
      if (e == errors.end()) continue;
      sum += e->second;
      most = std::max(most, e->second);
      ++n;
    }
    std::printf("  %s error of the right answers: mean %.3f, most %.3f\n", p.measure.c_str(), n ? sum / n : 0.0, most);
  }
  const Recording mode = RecordingMode();
  const std::string path = ErrorsPath(name_);
  std::string error;
  const std::map<std::string, Errors> recorded = ReadErrors(path, &error);
  // An unreadable error record is fatal only without recording; when recording, the comparison
  // goes on with whatever was read.
  if (!error.empty() && mode == Recording::kNo) {
    ADD_FAILURE() << error << "; record the errors with CORPUS_RECORD=1";
    return;
  }
  const ErrorReview review = CompareErrors(name_, precision_, cases_, errors_, recorded);
  // Under kAll faults do not fail the run, because every measured error is written.
  if (mode != Recording::kAll)
    for (const std::string& f : review.faults) ADD_FAILURE() << f << "; the record is " << path;
  if (mode == Recording::kNo) {
    for (const std::string& f : review.stale) ADD_FAILURE() << f << "; record with CORPUS_RECORD=1";
    if (review.fallen) std::printf("  %d errors below the record: write them with CORPUS_RECORD=1\n", review.fallen);
    return;
  }
  // kAll writes every right picture's errors; kGains writes the comparison's kept set.
  EXPECT_TRUE(WriteErrors(path, precision_, cases_, mode == Recording::kAll ? errors_ : review.keep))
      << "cannot write " << path;
  std::printf("  errors recorded in %s\n", path.c_str());
}

// Counts only cases that have a measured verdict; cases whose judge threw are skipped.
void Family::finish() {
  std::map<std::string, Counts> counts;
  std::vector<std::string> wrongs, nones;
  for (const Case& c : cases_) {
    auto it = measured_.find(c.name());
    if (it == measured_.end()) continue;
    Counts& n = counts[c.variation()];
    switch (it->second.verdict) {
      case Verdict::kRight:
        ++n.right;
        break;
      case Verdict::kWrong:
        ++n.wrong;
        wrongs.push_back(c.name() + ": answered \"" + it->second.answer + "\", truth \"" + c.truth() + "\"");
        break;
      case Verdict::kNone:
        ++n.none;
        nones.push_back(c.name());
        break;
    }
  }
  std::ostringstream table;
  table << "corpus " << name_ << "\n  variation      right  wrong   none\n";
  Counts total;
  // snprintf truncates a row longer than the buffer, such as a very long variation name.
  char line[96];
  for (const std::string& v : order_) {
    // operator[] yields zeros for a variation with no measured case, so it still gets a table row.
    const Counts& n = counts[v];
    std::snprintf(line, sizeof line, "  %-12s %7d %6d %6d\n", v.c_str(), n.right, n.wrong, n.none);
    table << line;
    total.right += n.right;
    total.wrong += n.wrong;
    total.none += n.none;
  }
  std::snprintf(line, sizeof line, "  %-12s %7d %6d %6d\n", "all", total.right, total.wrong, total.none);
  table << line;
  for (const std::string& w : wrongs) table << "  wrong: " << w << "\n";
  if (!nones.empty()) {
    table << "  none:";
    for (const std::string& n : nones) table << " " << n;
    table << "\n";
  }
  std::printf("%s", table.str().c_str());

  const Recording mode = RecordingMode();
  std::string error;
  const std::map<std::string, Outcome> recorded = ReadRecord(RecordPath(name_), &error);
  // Same rule as for errors: a missing or bad record fails the run only when not recording.
  if (!error.empty() && mode == Recording::kNo) {
    ADD_FAILURE() << error << "; record the verdicts with CORPUS_RECORD=1";
    return;
  }
  const Review review = Compare(name_, cases_, measured_, recorded);
  for (const std::string& g : review.gains) std::printf("  gain: %s\n", g.c_str());
  // Under kAll losses and new wrong answers are accepted, so they are not reported as failures.
  if (mode != Recording::kAll)
    for (const std::string& f : review.faults) ADD_FAILURE() << f;
  if (mode == Recording::kNo) {
    for (const std::string& f : review.stale) ADD_FAILURE() << f << "; record with CORPUS_RECORD=1";
    if (!review.gains.empty())
      std::printf("  %zu gains on the record: write them with CORPUS_RECORD=1\n", review.gains.size());
    return;
  }
  // kAll writes measured_ directly; kGains writes review.keep, which holds the recorded outcome on
  // every loss or new wrong answer.
  const std::map<std::string, Outcome>& written = mode == Recording::kAll ? measured_ : review.keep;
  std::ofstream out(RecordPath(name_));
  out << "name\tvariation\tverdict\tanswer\n";
  // Rows are written in cases.tsv order, not map order, and only wrong verdicts keep their answer.
  for (const Case& c : cases_) {
    auto it = written.find(c.name());
    if (it == written.end()) continue;
    out << c.name() << '\t' << c.variation() << '\t' << VerdictName(it->second.verdict) << '\t'
        << (it->second.verdict == Verdict::kWrong ? it->second.answer : "") << '\n';
  }
  EXPECT_TRUE(out.good()) << "cannot write " << RecordPath(name_);
  std::printf("  recorded in %s\n", RecordPath(name_).c_str());
}

// Example: recorded right and now wrong "X" is a loss. Recorded wrong "A" and now wrong "B" is a
// new wrong answer. Recorded wrong and now none is a gain. Recorded none and now right is a gain.
// Recorded wrong "A" and now wrong "A" is neither.
Review Compare(const std::string& family, const std::vector<Case>& cases,
               const std::map<std::string, Outcome>& measured, const std::map<std::string, Outcome>& recorded) {
  Review review;
  for (const Case& c : cases) {
    auto m = measured.find(c.name());
    if (m == measured.end()) continue;
    const Outcome& now = m->second;
    const std::string where = family + " " + c.name() + " (" + c.variation() + "): ";
    auto r = recorded.find(c.name());
    // A picture with no record is reported as stale but kept as measured, so a gains recording
    // adds it.
    if (r == recorded.end()) {
      review.stale.push_back(where + "no recorded verdict");
      review.keep[c.name()] = now;
      continue;
    }
    const Outcome& was = r->second;
    const bool lost = was.verdict == Verdict::kRight && now.verdict != Verdict::kRight;
    const bool newWrong =
        now.verdict == Verdict::kWrong && (was.verdict != Verdict::kWrong || was.answer != now.answer);
    if (lost)
      review.faults.push_back(where + "recorded right, now " + Described(now) + "; truth \"" + c.truth() + "\"");
    else if (newWrong)
      review.faults.push_back(where + "new wrong answer \"" + now.answer + "\", truth \"" + c.truth() +
                              "\"; recorded " + Described(was));
    if ((now.verdict == Verdict::kRight && was.verdict != Verdict::kRight) ||
        (now.verdict == Verdict::kNone && was.verdict == Verdict::kWrong))
      review.gains.push_back(where + VerdictName(now.verdict) + ", recorded " + Described(was));
    // On a fault the recorded outcome is kept, so recording gains never writes a loss; the
    // variation is always refreshed from cases.tsv.
    review.keep[c.name()] = lost || newWrong ? was : now;
    review.keep[c.name()].variation = c.variation();
  }
  // Recorded pictures with no measured verdict are reported as stale and are dropped from keep.
  for (const auto& [picture, was] : recorded)
    if (!measured.count(picture)) review.stale.push_back(family + ": recorded picture " + picture + " has no case");
  return review;
}

}  // namespace corpus
