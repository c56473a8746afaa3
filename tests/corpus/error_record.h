// A method that promises sub-pixel places or fine angles is judged at its
// own precision as well as by its family's right/wrong tolerance: each right
// picture's error (distance to the truth, in the measure's unit) is kept in
// corpus/<family>/errors.tsv, one column per measure, and a picture whose
// error grows past its record by more than the measure's margin fails, even
// while it stays right.
//
// CORPUS_RECORD=1 writes the errors of new pictures and the ones that fell;
// CORPUS_RECORD=all writes every error measured, growths included.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "corpus_runner.h"

namespace corpus {

// The errors as written: three decimals, so that a run compares with what
// it would record.
double Rounded(double error);

// The measured errors (right pictures only) against the record.
struct ErrorReview {
  std::vector<std::string> faults;     // errors grown past their margin, recorded ones not measured
  std::vector<std::string> stale;      // right pictures without a record, records without a case
  int fallen = 0;                      // errors smaller than recorded
  std::map<std::string, Errors> keep;  // the record with new pictures and fallen errors written in
};
ErrorReview CompareErrors(const std::string& family, const std::vector<Precision>& precision,
                          const std::vector<Case>& cases, const std::map<std::string, Errors>& measured,
                          const std::map<std::string, Errors>& recorded);

std::string ErrorsPath(const std::string& family);
std::map<std::string, Errors> ReadErrors(const std::string& path, std::string* error);
// Writes the errors in the cases' order; false when the file cannot be written.
bool WriteErrors(const std::string& path, const std::vector<Precision>& precision, const std::vector<Case>& cases,
                 const std::map<std::string, Errors>& errors);

}  // namespace corpus
