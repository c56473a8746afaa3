// A host program built against the installed suite: loads a module by name
// (from the installed module directory), lists its catalogue and runs one
// method on a frame made here.
#include <cstdio>
#include <string>

#include "talvix/host.hpp"

int main(int argc, char** argv) {
  const std::string name = argc > 1 ? argv[1] : "ilvant";
  std::string error;
  std::unique_ptr<talvix::Module> module = talvix::Module::load(name, &error);
  if (!module) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  std::printf("%s: %zu methods\n", module->path().c_str(), module->catalogue().methods.size());
  for (const talvix::MethodInfo& m : module->catalogue().methods) {
    std::printf("  %d %s\n", m.index, talvix::ToUtf8(m.id).c_str());
  }

  // A ramp from black on the left to white on the right, thresholded at half
  // grey.
  talvix::FrameBuffer ramp = talvix::FrameBuffer::make(256, 8, 8);
  for (int y = 0; y < ramp.depth(); ++y) {
    for (int x = 0; x < ramp.width(); ++x) *ramp.pixel(x, y) = static_cast<uint8_t>(x);
  }
  const int index = module->findMethod("simple_threshold");
  if (index < 0) {
    std::fprintf(stderr, "%s has no simple_threshold\n", name.c_str());
    return 2;
  }
  talvix::RunContext run(*module, index);
  run.setFrame(u"Input frame", std::move(ramp));
  run.setNumbers(u"Threshold", {0.5});
  const intptr_t handle = module->create(index);
  const talvix::RunResult result = run.run(handle);
  module->destroy(handle);

  int set = 0, total = 0;
  if (const talvix::FrameBuffer* out = run.frame(u"Output frame")) {
    for (int y = 0; y < out->depth(); ++y) {
      for (int x = 0; x < out->width(); ++x, ++total) set += *out->pixel(x, y) != 0;
    }
  }
  std::printf("simple_threshold: %s, %d of %d pixels set%s%s\n", result.ok ? "true" : "false", set, total,
              result.error.empty() ? "" : ", error: ", talvix::ToUtf8(result.error).c_str());
  return result.ok ? 0 : 1;
}
