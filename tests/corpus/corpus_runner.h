// The corpus of realistic pictures: a family's cases (corpus/<family>/
// cases.tsv, pictures drawn into <build>/corpus/<family>/), the verdict on
// each picture, compared with the verdicts recorded in corpus/<family>/
// verdicts.tsv (right; wrong, with what was answered; none).
//
// A family's test runs its method on every case. The run fails on a picture
// recorded right that is no longer read right, and on a wrong answer not
// recorded for its picture, naming the picture, the answer and the truth.
// The per-variation totals printed are counted from the verdicts.
//
// Recording, with CORPUS_RECORD in the environment:
//   1    writes the gains (and the verdicts of new pictures) into the
//        record; losses are not written and still fail the run.
//   all  writes what was measured, losses included: a commit that accepts a
//        loss shows it in the record's diff.
// A family judged at its method's precision records its right pictures'
// errors the same way (error_record.h).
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

  int row = 0;  // line of cases.tsv, for messages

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

const char* VerdictName(Verdict v);

struct Counts {
  int right = 0, wrong = 0, none = 0;
};

// One picture's verdict; the answer is kept for wrong answers.
struct Outcome {
  std::string variation;
  Verdict verdict = Verdict::kNone;
  std::string answer;
};

// One measure of a right answer's error, a column of the family's
// errors.tsv ("place" in pixels, "angle" in degrees, ...). A picture's error
// may grow past its record by max(margin, share of the recorded error);
// more fails the run.
struct Precision {
  std::string measure;
  double margin;
  double share;
};

// A picture's errors by measure.
using Errors = std::map<std::string, double>;

class Family {
 public:
  // Reads the family's cases; fails the test when they cannot be read.
  explicit Family(std::string name);

  const std::vector<Case>& cases() const { return cases_; }

  // Runs `judge` on every case, then compares the verdicts with the record
  // (or records them). A case whose cells cannot be read fails the run,
  // naming the table's file and row.
  void run(const std::function<Verdict(const Case&, std::string* answer)>& judge);
  // The same for a method judged at its precision as well: `judge` gives a
  // right answer's error in every measure of `precision`.
  void run(std::vector<Precision> precision,
           const std::function<Verdict(const Case&, std::string* answer, Errors* errors)>& judge);

 private:
  void finish();
  void finishErrors();

  std::string name_;
  std::vector<Case> cases_;
  std::vector<std::string> order_;           // variations in order of first appearance
  std::map<std::string, Outcome> measured_;  // by picture name
  std::vector<Precision> precision_;
  std::map<std::string, Errors> errors_;  // right pictures' errors, by picture name
};

// The measured verdicts against the record.
struct Review {
  std::vector<std::string> faults;  // losses and new wrong answers
  std::vector<std::string> stale;   // pictures recorded or measured only
  std::vector<std::string> gains;
  std::map<std::string, Outcome> keep;  // the record with the gains written in
};
Review Compare(const std::string& family, const std::vector<Case>& cases,
               const std::map<std::string, Outcome>& measured, const std::map<std::string, Outcome>& recorded);

// A family's recorded verdicts by picture name; *error says what could not
// be read.
std::map<std::string, Outcome> ReadRecord(const std::string& path, std::string* error);

// What a corpus test needs from the build: the source and binary trees.
std::string SourceDir();
std::string BinaryDir();

struct Row {
  int line = 0;
  std::map<std::string, std::string> cells;
};

// Reads a tab-separated table with a header line; '#' lines are comments.
std::vector<Row> ReadTable(const std::string& path, std::string* error);

}  // namespace corpus
