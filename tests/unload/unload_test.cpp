// A host that closes a module gets its memory and its helper threads back.
// Each test runs in a process of its own (CTest), so no other load has kept
// the library mapped.
#include <gtest/gtest.h>
#include <omp.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "talvix/host.hpp"

namespace {

// Matches the canonical path, with symlinks resolved, against each line of /proc/self/maps by
// substring; canonical throws if the file is gone.
bool Mapped(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  const std::string canonical = std::filesystem::canonical(path).string();
  while (std::getline(maps, line)) {
    if (line.find(canonical) != std::string::npos) return true;
  }
  return false;
}

// Counts the entries of /proc/self/task, one per live thread of this process.
int Threads() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Sorted so the modules load in the same order on every run.
std::vector<std::string> ModulePaths() {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(talvix::DefaultModuleDirectory())) {
    if (e.path().extension() == ".so") out.push_back(e.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Unload, EveryModuleIsUnmappedWhenClosed) {
  const auto paths = ModulePaths();
  // An exact count makes a module missing from the directory fail here instead of silently
  // shortening the loop.
  ASSERT_EQ(paths.size(), 21u);
  for (const std::string& path : paths) {
    std::string error;
    auto m = talvix::Module::load(path, &error, /*keepMapped=*/false);
    ASSERT_TRUE(m) << error;
    ASSERT_TRUE(Mapped(path)) << path;
    // Dropping the last owner closes the module; the library must then be gone from the maps.
    m.reset();
    EXPECT_FALSE(Mapped(path)) << path << " stays mapped after the host closed it";
  }
}

TEST(Unload, HelperThreadsEndWithTheModule) {
  const int before = Threads();
  const std::string path = talvix::DefaultModuleDirectory() + "/jorvel.so";
  std::string error;
  auto m = talvix::Module::load(path, &error, /*keepMapped=*/false);
  ASSERT_TRUE(m) << error;
  {
    // More than one OpenMP thread, so the run starts helper threads the module owns.
    omp_set_num_threads(4);
    const int index = m->findMethod("mean");
    ASSERT_GE(index, 0);
    talvix::RunContext ctx(*m, index);
    ctx.setFrame(u"Input frame", talvix::FrameBuffer::make(1024, 1024, 8, 77));
    ctx.setNumbers(u"Kernel radius", {2});
    const intptr_t handle = m->create(index);
    const talvix::RunResult r = ctx.run(handle);
    // Destroyed before the assertion, so a failed run still releases its object while the module
    // is loaded.
    m->destroy(handle);
    ASSERT_TRUE(r.ok);
  }
  // Counted after the run ended: the helpers outlive it until the module closes.
  ASSERT_GT(Threads(), before) << "the run should have started the module's helpers";
  m.reset();
  EXPECT_FALSE(Mapped(path));
  EXPECT_EQ(Threads(), before);
}

}  // namespace
