// The largest frame a method asks the host for through its numbers: the
// limit the command-line host applies to picture files (16384 x 16384, a
// frame of 1 GiB at 32 bits). A larger request exhausts memory or time
// before the host could refuse it.
#pragma once

#include <cstdint>
#include <string>

namespace frame {

inline constexpr int64_t kMaxFramePixels = int64_t{1} << 28;

// Empty when an output frame of w x d pixels may be asked for, else the
// error text that refuses it.
std::u16string OutputSizeProblem(int64_t w, int64_t d);

}  // namespace frame
