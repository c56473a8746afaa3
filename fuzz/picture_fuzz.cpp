// The command-line host's picture loading: any bytes as a picture file at
// each depth, whole or read in part, and a frame read written back as a PNG.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "image_io.h"

namespace {

const std::string& Path(const char* what) {
  static const std::string in = "/tmp/picture_fuzz." + std::to_string(getpid()) + ".in";
  static const std::string out = "/tmp/picture_fuzz." + std::to_string(getpid()) + ".png";
  return what[0] == 'i' ? in : out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The last byte picks the depth asked for, a partial read, and whether
  // and how the frame is written back; the rest is the file.
  const uint8_t options = data[size - 1];
  const int bpp = (int[]){0, 8, 24, 32}[options & 3];
  const size_t n = size - 1;
  FILE* f = std::fopen(Path("in").c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, n, f);
  std::fclose(f);
  // A partial read makes the whole frame a few bytes claim: up to 2^22
  // pixels here, where each costs an instrumented run its time.
  modhost::ReadOptions read;
  if (options & 16) read = {.partial = true, .maxPixels = int64_t{1} << 22};
  std::string error, warning;
  const talvix::FrameBuffer frame = modhost::ReadImage(Path("in"), bpp, &error, read, &warning);
  // The writer is fuzzed on frames of up to 2^18 pixels: a few bytes of a
  // compressed file can hold millions, whose instrumented deflate alone
  // outlasts the run's time limit.
  if (!frame.empty() && (options & 4) && int64_t{frame.width()} * frame.depth() <= (int64_t{1} << 18)) {
    modhost::WritePng(frame, Path("out"), (options & 8) != 0);
    std::remove(Path("out").c_str());
  }
  std::remove(Path("in").c_str());
  return 0;
}
