// The command-line host's value parsers, one per parameter type of its
// table: any text as one or more values of a type, applied to a run
// context as the host applies them. Frames and data objects are files, so
// their values name a file holding the rest of the bytes.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "talvix/host.hpp"
#include "values.h"

namespace {

constexpr int kTypes[] = {ptFrame,
                          ptCoordinateSystem,
                          ptRectangularRegion,
                          ptRingRegion,
                          ptRectangle,
                          ptRing,
                          ptPoint,
                          ptLine,
                          ptColor,
                          ptNumber,
                          ptString,
                          ptFlag,
                          ptDataObject};

const std::string& FilePath() {
  static const std::string path = "/tmp/values_fuzz." + std::to_string(getpid());
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  modhost::InputValues values;
  values.param.type = in.PickValueInArray(kTypes);
  values.param.name = u"Input";
  const bool file = values.param.type == ptFrame || values.param.type == ptDataObject;
  const int count = in.ConsumeIntegralInRange(1, 3);
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) texts.push_back(in.ConsumeRandomLengthString(64));
  if (file) {
    // The values name the file, then add what the text adds (a depth, say).
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    FILE* f = std::fopen(FilePath().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    for (std::string& t : texts) t = FilePath() + (t.empty() || t[0] != ':' ? "" : t);
  }
  for (const std::string& t : texts) modhost::AddValue(values, t);
  if (file) std::remove(FilePath().c_str());
  if (values.count > 0) {
    talvix::RunContext ctx({values.param}, {});
    modhost::ApplyValues(ctx, values);
  }
  return 0;
}
