// The maker-library stand-ins: enciphered shader files decoded as the GPU
// framework decodes them (the file's bytes and one more), any source
// encoded and decoded back, and the text and data-block helpers on texts
// and numbers from the bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gpu/programs.h"
#include "kavrin.h"
#include "selvane64.h"
#include "talvix/blocks.hpp"

namespace {

// Decodes arbitrary bytes first, then aborts unless an encoded source decodes back to exactly
// itself.
void Shader(FuzzedDataProvider& in) {
  std::vector<uint8_t> file = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 4096));
  // Writes the tag and, at offset 4, the length of everything after the first 12 bytes, in native
  // byte order.
  if (in.ConsumeBool() && file.size() >= 12) {
    // A sound header over the rest, so the stream and the check sum run.
    std::memcpy(file.data(), "VSC1", 4);
    const uint32_t n = static_cast<uint32_t>(file.size() - 12);
    std::memcpy(file.data() + 4, &n, 4);
  }
  // The length excludes the zero pushed next.
  const uint32_t n = static_cast<uint32_t>(file.size());
  file.push_back(0);
  kavrin::DecodeShader(14, file.data(), n, 8, gpu::kShaderKey, 0, 0);

  std::string source = in.ConsumeRandomLengthString(512);
  // NULs are removed because the check below uses strcmp, which would stop at an embedded NUL and
  // compare only a prefix.
  source.erase(std::remove(source.begin(), source.end(), '\0'), source.end());
  std::vector<uint8_t> code = kavrin::EncodeShader(source, gpu::kShaderKey);
  const uint32_t m = static_cast<uint32_t>(code.size());
  code.push_back(0);
  // The check reads the decoded text from code itself, so the decode works in place, and the
  // pushed zero ends that text.
  if (kavrin::DecodeShader(14, code.data(), m, 8, gpu::kShaderKey, 0, 0) != 0) std::abort();
  if (std::strcmp(reinterpret_cast<const char*>(code.data()), source.c_str()) != 0) std::abort();
}

std::u16string Text(FuzzedDataProvider& in) {
  const std::string s = in.ConsumeRandomLengthString(64);
  std::u16string t;
  // Each pair of bytes forms one little-endian UTF-16 unit, so the bytes 0x41, 0x00 give u'A'; an
  // odd last byte is dropped.
  for (size_t i = 0; i + 1 < s.size(); i += 2) t += static_cast<char16_t>(uint8_t(s[i]) | uint8_t(s[i + 1]) << 8);
  return t;
}

// A host text, or none (null counts as empty), its length word sometimes
// claiming less than it holds.
HostString MaybeText(FuzzedDataProvider& in) {
  // One time in six there is no string at all.
  if (in.ConsumeIntegralInRange(0, 5) == 0) return nullptr;
  HostString s = talvix::NewHostString(Text(in));
  return s;
}

void Free(HostString s) {
  if (s) talvix::FreeStringBlock(s);
}

void Texts(FuzzedDataProvider& in) {
  HostString a = MaybeText(in), b = MaybeText(in);
  const int hi = in.ConsumeIntegralInRange(-1, 80);
  // dst holds hi + 1 units filled with a marker; when hi is -1, a null buffer is passed instead.
  std::vector<char16_t> dst(static_cast<size_t>(std::max(hi, 0)) + 1, u'\xAAAA');
  kavrin::ExportText(hi, hi < 0 ? nullptr : dst.data(), a);
  kavrin::CompareText(a, b);
  kavrin::IsEmptyText(a);
  const std::u16string lit = Text(in);
  const int count = in.ConsumeIntegralInRange(-4, 80), pos = in.ConsumeIntegralInRange(-4, 80);
  // The count and position may be negative or past the end of the text.
  kavrin::InsertText(&a, count, lit.c_str(), pos);
  int first = 0, second = 0;
  kavrin::AfterInsert(a, &first, &second);
  // Appends each string to the other, the second time with the already grown a.
  kavrin::AppendText(&a, b);
  kavrin::AppendText(&b, a);

  const int capacity = in.ConsumeIntegralInRange(-1, 80);
  std::vector<char16_t> copy(static_cast<size_t>(std::max(capacity, 0)) + 1);
  const std::u16string src = Text(in);
  // The count drawn here may exceed the capacity of copy.
  selvane64::CopyText(capacity, copy.data(), in.ConsumeIntegralInRange(-4, 100), src.c_str());
  std::vector<uint8_t> moved(64);
  const size_t from = in.ConsumeIntegralInRange<size_t>(0, 32), to = in.ConsumeIntegralInRange<size_t>(0, 32);
  // Both offsets and the length are at most 32, so the ranges stay inside the 64 bytes and may
  // overlap.
  selvane64::Move(moved.data() + from, moved.data() + to, in.ConsumeIntegralInRange<size_t>(0, 32));
  Free(a);
  Free(b);
}

void Blocks(FuzzedDataProvider& in) {
  DataObject slot =
      in.ConsumeBool() ? talvix::NewDataBlock(in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, 64))) : nullptr;
  // Sizes may be negative; a block is allocated only while the slot is empty, otherwise it is
  // grown.
  for (int k = in.ConsumeIntegralInRange(0, 4); k > 0; --k) {
    const int size = in.ConsumeIntegralInRange(-8, 4096);
    if (!slot && in.ConsumeBool())
      kavrin::AllocateBlock(&slot, size);
    else
      kavrin::GrowBlock(&slot, size);
  }
  if (slot) talvix::FreeDataBlock(slot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // The first byte chooses among the shader, text and block cases.
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
      Shader(in);
      break;
    case 1:
      Texts(in);
      break;
    default:
      Blocks(in);
      break;
  }
  return 0;
}
