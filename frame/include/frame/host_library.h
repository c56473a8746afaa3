// Where the host interface library was loaded from.
#pragma once

#include <string>

namespace frame {

// The file the host interface library was loaded from, told by the address
// of one of its functions: its name differs between the build tree and an
// install (whose runtime part has libtalvix.so.1 but no libtalvix.so). Empty
// when it cannot be told.
std::string HostLibraryPath();

}  // namespace frame
