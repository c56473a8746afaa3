// The feature module's descriptor file as a data object and as a file: read,
// written back from what was read, and read again; the second reading must
// give the records and settings the writer wrote.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "descriptor_file.h"
#include "talvix/blocks.hpp"
#include "talvix/host.hpp"

namespace {

std::vector<kestan::FeatureRecord> Records(const gpu::CList& list) {
  std::vector<kestan::FeatureRecord> out;
  for (const gpu::CListElem* e = list.head; e; e = e->next)
    out.push_back(kestan::RecordOf(*static_cast<const gpu::CResultListElem*>(e)));
  return out;
}

bool SameBytes(const std::vector<kestan::FeatureRecord>& a, const std::vector<kestan::FeatureRecord>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

const std::u16string& FilePath() {
  static const std::u16string path = talvix::ToU16("/tmp/descriptor_fuzz." + std::to_string(getpid()) + ".bff");
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  char16_t err[256] = {};
  kestan::DescriptorStore store;
  kestan::LoadedSettings loaded;
  DataObject block = talvix::NewDataBlock(bytes);
  // The length word may claim less than the block holds.
  if (size > 0 && data[0] == 0xA5) block->length = static_cast<int32_t>(size / 2);
  const bool ok = kestan::LoadDescriptorData(255, err, block, store, loaded);
  talvix::FreeDataBlock(block);

  // The same bytes as a file read through the maker library.
  {
    const std::string path = talvix::ToUtf8(FilePath());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(data, 1, size, f);
      std::fclose(f);
      kestan::DescriptorStore fromFile;
      kestan::LoadedSettings s;
      const bool fileOk = kestan::LoadDescriptorFile(255, err, FilePath().c_str(), fromFile, s);
      if (fileOk != ok && size > 0 && data[0] != 0xA5) std::abort();
      std::remove(path.c_str());
    }
  }
  if (!ok) return 0;

  const TRectangularRegion region{loaded.reference.cx, loaded.reference.cy, loaded.reference.width,
                                  loaded.reference.height, loaded.reference.angle};
  kestan::SaveSettings save;
  save.orientationMode = loaded.orientationMode;
  save.thresholds = loaded.thresholds;
  save.region = &region;
  DataObject slot = nullptr;
  if (kestan::SaveDescriptorData(255, err, &slot, store.saved, save)) {
    const std::vector<kestan::FeatureRecord> written = Records(store.saved);
    kestan::DescriptorStore again;
    kestan::LoadedSettings reread;
    if (!kestan::LoadDescriptorData(255, err, slot, again, reread)) std::abort();
    if (!SameBytes(written, Records(again.saved))) std::abort();
    if (reread.orientationMode != loaded.orientationMode ||
        std::memcmp(reread.thresholds, loaded.thresholds, sizeof reread.thresholds) != 0)
      std::abort();
  }
  if (slot) talvix::FreeDataBlock(slot);
  return 0;
}
