/*
 * Names the loaded file that holds the host's AddWarning function, or gives an empty text when
 * dladdr cannot tell.
 */
#include "frame/host_library.h"

#include <dlfcn.h>

#include "talvix.h"

namespace frame {

std::string HostLibraryPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&AddWarning), &info) == 0 || !info.dli_fname) return {};
  return info.dli_fname;
}

}  // namespace frame
