// JSON forms of the host's records, output values and drawing list.
#pragma once

#include <nlohmann/json.hpp>

#include "talvix/host.hpp"

namespace modhost {

using Json = nlohmann::ordered_json;

// The value of a non-frame output after a run: an array of its elements,
// whatever their count (every parameter holds an array); a data object is
// its size, null when it has no block.
Json OutputValue(const talvix::RunContext& ctx, const talvix::ParamInfo& output);

// Every recorded drawing call: function, arguments, colour(s) and text.
Json DrawingJson(const std::vector<talvix::DrawCall>& calls);

// Prints a document on standard output, two-space indented.
void PrintJson(const Json& doc);

}  // namespace modhost
