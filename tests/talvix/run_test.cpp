// Loading a real module, its catalogue, and the host side of one run.
#include <gtest/gtest.h>

#include "talvix/host.hpp"

using talvix::FrameBuffer;
using talvix::Module;
using talvix::RunContext;

namespace {

// Each call loads a fresh module. A failed load records a non-fatal failure with the loader's
// message and returns null, so callers still assert on the result.
std::unique_ptr<Module> Ilvant() {
  std::string error;
  std::unique_ptr<Module> m = Module::load("ilvant", &error);
  EXPECT_TRUE(m) << error;
  return m;
}

TEST(ModuleLoading, CatalogueAndFailures) {
  std::unique_ptr<Module> m = Ilvant();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->name(), "ilvant");
  // The ilvant catalogue must list 36 methods, and copy_frame's index in that list must equal its
  // MethodInfo index.
  EXPECT_EQ(m->catalogue().methods.size(), 36u);
  int copy = m->findMethod(std::string("copy_frame"));
  ASSERT_GE(copy, 0);
  const talvix::MethodInfo& mi = m->catalogue().methods[copy];
  EXPECT_EQ(mi.index, copy);
  ASSERT_FALSE(mi.inputs.empty());
  EXPECT_EQ(mi.inputs[0].type, ptFrame);
  EXPECT_FALSE(m->catalogue().categories.empty());
  EXPECT_EQ(m->findMethod(std::string("no such method")), -1);

  std::string error;
  EXPECT_EQ(Module::load("no_such_module", &error), nullptr);
  EXPECT_NE(error.find("no_such_module"), std::string::npos);
  // A path built from a loaded module's own path plus a suffix must also fail to load.
  EXPECT_EQ(Module::load(m->path() + ".missing", &error), nullptr);
}

TEST(ModuleRuns, ErrorBufferIsTerminatedByTheHost) {
  std::unique_ptr<Module> m = Ilvant();
  ASSERT_TRUE(m);
  int copy = m->findMethod(std::string("copy_frame"));
  RunContext ctx(*m, copy);
  intptr_t handle = m->create(copy);
  const std::u16string full = u"error: Cannot get input frame \"Input frame\"";
  struct Case {
    int errLen;
    std::u16string expected;
  };
  // With errLen 5 the error keeps 6 characters, and with 0 it keeps 1: the method may write
  // errLen+1 characters. The buffer holds errLen+2, so the host's terminating NUL fits after them.
  const Case cases[] = {{255, full}, {5, full.substr(0, 6)}, {0, full.substr(0, 1)}};
  for (const Case& c : cases) {
    talvix::RunResult r = ctx.run(handle, c.errLen);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.expected) << c.errLen;
    const std::vector<char16_t>& buf = ctx.errorBuffer();
    ASSERT_EQ(buf.size(), static_cast<size_t>(c.errLen) + 2);
    EXPECT_EQ(buf.back(), 0);
  }

  // With a 3 x 2, 24-bit input frame set, the same handle now succeeds. copy_frame's single output
  // frame must hold the input's bytes.
  ctx.setFrame(u"Input frame", FrameBuffer::make(3, 2, 24, 9));
  talvix::RunResult r = ctx.run(handle);
  ASSERT_TRUE(r.ok) << talvix::ToUtf8(r.error);
  std::vector<std::u16string> names = ctx.outputFrameNames();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(ctx.frame(names[0])->bytes(), ctx.inputFrame(u"Input frame")->bytes());
  m->destroy(handle);
}

}  // namespace
