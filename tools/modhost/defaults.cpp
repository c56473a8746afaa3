/*
 * Parses an input's property text, "key=value" pieces joined by ';', into a map, then takes from
 * that map the Default entry of a number, flag or string input and the numbers of a number input's
 * Options list. Properties turns the UTF-16 text into UTF-8 first, and both lookups parse the
 * whole text afresh on each call.
 */
#include "defaults.h"

#include <cstdlib>

namespace modhost {
namespace {

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

std::map<std::string, std::string> Properties(const std::u16string& text) {
  std::map<std::string, std::string> pairs;
  const std::string s = talvix::ToUtf8(text);
  size_t start = 0;
  // The bound is "<=" so that the piece after the last ';' is also read; an empty piece, as from
  // ";;" or a trailing ';', is skipped.
  while (start <= s.size()) {
    size_t end = s.find(';', start);
    if (end == std::string::npos) end = s.size();
    const std::string piece = Trim(s.substr(start, end - start));
    const size_t eq = piece.find('=');
    // A piece with no '=' is dropped, and emplace keeps the first of two pieces that share a key.
    if (!piece.empty() && eq != std::string::npos) pairs.emplace(Trim(piece.substr(0, eq)), Trim(piece.substr(eq + 1)));
    start = end + 1;
  }
  return pairs;
}

std::optional<std::string> ListedDefault(const talvix::ParamInfo& input) {
  if (input.type != ptNumber && input.type != ptFlag && input.type != ptString) return std::nullopt;
  const auto pairs = Properties(input.properties);
  const auto it = pairs.find("Default");
  if (it == pairs.end()) return std::nullopt;
  std::string value = it->second;
  if (input.type == ptString) {
    // A string's default must be wrapped in single quotes, so "'abc'" gives abc, while abc or a
    // lone quote gives nullopt.
    if (value.size() < 2 || value.front() != '\'' || value.back() != '\'') return std::nullopt;
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

std::vector<double> ListedOptions(const talvix::ParamInfo& input) {
  std::vector<double> options;
  if (input.type != ptNumber) return options;
  const auto pairs = Properties(input.properties);
  const auto it = pairs.find("Options");
  if (it == pairs.end()) return options;
  // "0: 'text', 1: 'text'": each value is the number before a ':' that
  // starts the list or follows the quote closing the previous text.
  const std::string& s = it->second;
  bool inText = false;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\'') {
      inText = !inText;
      if (!inText) start = i + 1;
    } else if (!inText && s[i] == ':') {
      std::string number = Trim(s.substr(start, i - start));
      // For "0: 'a', 1: 'b'", the second ':' sees ", 1" after the closing quote; the comma is cut,
      // leaving "1".
      if (!number.empty() && number.front() == ',') number = Trim(number.substr(1));
      char* end = nullptr;
      const double v = std::strtod(number.c_str(), &end);
      // The text must be a whole number for strtod, so "1x" or a blank is skipped; a ':' inside
      // quotes never gets here.
      if (!number.empty() && *end == '\0') options.push_back(v);
    }
  }
  return options;
}

}  // namespace modhost
