// What an input's property string lists: its default, as a host fills an
// input left unset before a run, and the options of a number.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "talvix/host.hpp"

namespace modhost {

// key -> value of "key=value" pairs joined by ";", blanks around them trimmed.
std::map<std::string, std::string> Properties(const std::u16string& text);

// The listed default of a number, flag or string input as command-line text
// (a string's quotes removed); nullopt when it lists none or is of another
// type (a frame, a record or a data object has no default a host fills).
std::optional<std::string> ListedDefault(const talvix::ParamInfo& input);

// The option values a number input lists ("Options=0: 'a', 1: 'b'"), empty
// when it lists none.
std::vector<double> ListedOptions(const talvix::ParamInfo& input);

}  // namespace modhost
