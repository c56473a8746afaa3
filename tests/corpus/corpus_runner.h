// The corpus of realistic pictures: a family's cases (corpus/<family>/
// cases.tsv, pictures drawn into <build>/corpus/<family>/), the verdict on
// each answer, and the counts right / wrong / none per variation compared
// with those recorded in corpus/<family>/counts.tsv.
//
// A family's test runs its method on every case and hands each verdict to
// Tally. The run fails when a variation's right count falls below the
// recorded one or its wrong count rises above it. With CORPUS_RECORD=1 in
// the environment the run rewrites counts.tsv with what it measured.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "talvix/host.hpp"

namespace corpus {

// One line of cases.tsv.
struct Case {
  std::string family;
  std::map<std::string, std::string> cells;

  const std::string& name() const { return at("name"); }
  const std::string& variation() const { return at("variation"); }
  const std::string& truth() const { return at("truth"); }
  // A cell by column name; empty when the column is missing.
  const std::string& at(const std::string& column) const;
  // A numeric cell, or `fallback` when empty.
  double number(const std::string& column, double fallback = 0) const;
  // A cell of comma-separated numbers (a region, a point, a pose).
  std::vector<double> numbers(const std::string& column) const;
  // The picture: bpp 8 for grey, 24 or 32 for colour, 0 as drawn.
  talvix::FrameBuffer picture(int bpp = 8) const;
  // Another file the family drew beside its pictures (a pattern frame).
  talvix::FrameBuffer frame(const std::string& file, int bpp = 8) const;
  std::string picturePath() const;
};

enum class Verdict { kRight, kWrong, kNone };

// The verdict on a text answer: none when the method failed or answered an
// empty text, right when it equals the truth, wrong otherwise. A case with
// an empty truth must read nothing: any text there is wrong.
Verdict JudgeText(bool ok, const std::string& text, const std::string& truth);

struct Counts {
  int right = 0, wrong = 0, none = 0;
};

class Family {
 public:
  // Reads the family's cases; fails the test when they cannot be read.
  explicit Family(std::string name);

  const std::vector<Case>& cases() const { return cases_; }

  // Records the verdict on one case; `answer` is shown for wrong answers.
  void tally(const Case& c, Verdict v, const std::string& answer = "");

  // Runs `judge` on every case and tallies its verdicts, then finishes.
  void run(const std::function<Verdict(const Case&, std::string* answer)>& judge);

  // Prints the table and compares it with counts.tsv (or records it).
  void finish();

  const std::map<std::string, Counts>& measured() const { return measured_; }

 private:
  std::string name_;
  std::vector<Case> cases_;
  std::vector<std::string> order_;  // variations in order of first appearance
  std::map<std::string, Counts> measured_;
  std::vector<std::string> wrongs_;
  std::string nones_;  // names of the cases that read nothing
};

// UTF-8 (as the tables hold text) to the host's UTF-16, for the
// characters of the Basic Multilingual Plane.
std::u16string Utf16(const std::string& utf8);

// What a corpus test needs from the build: the source and binary trees.
std::string SourceDir();
std::string BinaryDir();

// Reads a tab-separated table with a header line; '#' lines are comments.
std::vector<std::map<std::string, std::string>> ReadTable(const std::string& path, std::string* error);

}  // namespace corpus
