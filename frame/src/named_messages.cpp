/*
 * Builds message texts that end with a quoted name.
 */
#include <string>
#include <string_view>

#include "frame/run_args.h"

namespace frame {

std::u16string Quoted(std::u16string_view name) {
  std::u16string text(u"\"");
  text += name;
  text += u'"';
  return text;
}

// An empty name returns the text as given, trailing separators included.
std::u16string Named(std::u16string_view text, std::u16string_view name) {
  if (name.empty()) return std::u16string(text);
  while (!text.empty() && (text.back() == u' ' || text.back() == u':')) text.remove_suffix(1);
  std::u16string out(text);
  out += u' ';
  out += Quoted(name);
  return out;
}

}  // namespace frame
