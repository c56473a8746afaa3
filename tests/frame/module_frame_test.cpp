// The shared constants and the pinning of the host library.
#include "frame/module_frame.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frame/host_library.h"
#include "talvix.h"

namespace {

TEST(ModuleFrame, SharedConstants) {
  EXPECT_EQ(frame::Sqrt3, std::sqrt(3.0));
  EXPECT_EQ(frame::MaxColorDistance, 441.67295593006367);  // the distance of black and white
  EXPECT_DOUBLE_EQ(frame::MaxColorDistance, std::hypot(255.0, 255.0, 255.0));
}

TEST(ModuleFrame, HostLibraryCanBePinned) {
  EXPECT_TRUE(frame::LoadHostLibrary());
  EXPECT_TRUE(frame::LoadHostLibrary()) << "pinning again is harmless";
}

// The path names the library already loaded (whatever its file is called),
// not merely a file of the same name.
TEST(ModuleFrame, HostLibraryPathIsTheLoadedLibrary) {
  const std::string path = frame::HostLibraryPath();
  ASSERT_NE(path.find("libtalvix.so"), std::string::npos) << path;
  void* host = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(host, nullptr) << path;
  EXPECT_EQ(dlsym(host, "AddWarning"), reinterpret_cast<void*>(&AddWarning));
  dlclose(host);
}

}  // namespace
