/*
 * Reads, writes and compares a corpus family's record of per-picture errors. ReadErrors turns the
 * errors.tsv table into a map of picture name to measure to value. CompareErrors checks each right
 * picture's measured errors against that map and builds the record to keep, along with fault and
 * stale messages. WriteErrors writes such a record back as tab-separated columns in the cases'
 * order. Rounded and Figure both work to three decimals, so a measured error is compared at the
 * precision it would be written with.
 */
#include "error_record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace corpus {

// Rounds to a thousandth: 0.4004 becomes 0.4 and 0.12345 becomes 0.123.
double Rounded(double error) { return std::round(error * 1000) / 1000; }

std::string ErrorsPath(const std::string& family) { return SourceDir() + "/corpus/" + family + "/errors.tsv"; }

namespace {

// Fixed three decimals, so 0.3 prints as "0.300".
std::string Figure(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v);
  return text;
}

}  // namespace

// The "name" cell is the key and is taken out of the row, so every other cell is a measure. An
// empty cell leaves its measure absent. A repeated name merges into one entry. A cell that is not
// a number is skipped, and its message is written through `error`, replacing any earlier one, so
// `error` must point somewhere. Reading goes on after a bad cell.
std::map<std::string, Errors> ReadErrors(const std::string& path, std::string* error) {
  std::map<std::string, Errors> record;
  for (Row& row : ReadTable(path, error)) {
    const std::string name = row.cells["name"];
    row.cells.erase("name");
    Errors& errors = record[name];
    for (const auto& [measure, text] : row.cells) {
      if (text.empty()) continue;
      try {
        errors[measure] = std::stod(text);
      } catch (const std::exception&) {
        *error = path + ":" + std::to_string(row.line) + ": " + measure + " \"" + text + "\" is no number";
      }
    }
  }
  return record;
}

bool WriteErrors(const std::string& path, const std::vector<Precision>& precision, const std::vector<Case>& cases,
                 const std::map<std::string, Errors>& errors) {
  // The heading names each measure's allowance: margin 0.1 and share 0.1 print as "max(0.1, 10 %)
  // in place".
  std::ofstream out(path);
  out << "# Each right picture's error; a run fails on one grown past it by more than";
  for (size_t k = 0; k < precision.size(); ++k)
    out << (k ? "," : "") << " max(" << precision[k].margin << ", " << precision[k].share * 100 << " %) in "
        << precision[k].measure;
  out << ".\nname";
  for (const Precision& p : precision) out << '\t' << p.measure;
  out << '\n';
  // Only cases with an entry get a row. Errors under names with no case are not written. A missing
  // measure becomes an empty cell, which ReadErrors reads back as absent.
  for (const Case& c : cases) {
    auto it = errors.find(c.name());
    if (it == errors.end()) continue;
    out << c.name();
    for (const Precision& p : precision) {
      auto e = it->second.find(p.measure);
      out << '\t' << (e == it->second.end() ? "" : Figure(e->second));
    }
    out << '\n';
  }
  return out.good();
}

ErrorReview CompareErrors(const std::string& family, const std::vector<Precision>& precision,
                          const std::vector<Case>& cases, const std::map<std::string, Errors>& measured,
                          const std::map<std::string, Errors>& recorded) {
  ErrorReview review;
  for (const Case& c : cases) {
    auto m = measured.find(c.name());
    auto r = recorded.find(c.name());
    if (m == measured.end()) {
      // Not right now: a loss is the verdicts' to report; its record stays
      // until the loss is accepted.
      if (r != recorded.end()) review.keep[c.name()] = r->second;
      continue;
    }
    const std::string where = family + " " + c.name() + " (" + c.variation() + "): ";
    if (r == recorded.end()) {
      review.stale.push_back(where + "right, with no recorded error");
      review.keep[c.name()] = m->second;
      continue;
    }
    Errors& kept = review.keep[c.name()];
    // Only the measures in `precision` are compared or kept; any other measure is dropped from
    // `keep`.
    for (const Precision& p : precision) {
      auto now = m->second.find(p.measure);
      auto was = r->second.find(p.measure);
      if (now == m->second.end()) {
        // A measure that does not apply to this picture's method has no
        // record; one recorded must still be measured.
        if (was != r->second.end()) {
          review.faults.push_back(where + p.measure + " error recorded, no longer measured");
          kept[p.measure] = was->second;
        }
        continue;
      }
      const double error = Rounded(now->second);
      if (was == r->second.end()) {
        review.stale.push_back(where + p.measure + " error " + Figure(error) + " not recorded");
        kept[p.measure] = error;
        continue;
      }
      // The allowance is the larger of the absolute margin and the share of the record. With
      // margin 0.1 and share 0.1, a record of 0.3 allows max(0.1, 0.03) = 0.1, so up to 0.4. A
      // record of 2.0 allows max(0.1, 0.2) = 0.2, so up to 2.2. The 1e-9 keeps an error that lands
      // exactly on the bound from failing by floating-point residue.
      const double allowed = std::max(p.margin, p.share * was->second);
      if (error > was->second + allowed + 1e-9) {
        review.faults.push_back(where + p.measure + " error " + Figure(error) + ", recorded " + Figure(was->second) +
                                " (at most " + Figure(was->second + allowed) + "); truth \"" + c.truth() + "\"");
        // A grown error keeps the recorded value, not the grown one.
        kept[p.measure] = was->second;
      } else if (error < was->second) {
        ++review.fallen;
        kept[p.measure] = error;
      } else {
        kept[p.measure] = was->second;
      }
    }
  }
  // A record whose name matches no case is reported stale and is not copied into `keep`, so
  // writing `keep` drops it.
  for (const auto& [picture, errors] : recorded)
    if (std::none_of(cases.begin(), cases.end(), [&](const Case& c) { return c.name() == picture; }))
      review.stale.push_back(family + ": recorded error of picture " + picture + ", which has no case");
  return review;
}

}  // namespace corpus
