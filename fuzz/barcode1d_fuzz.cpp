// The one-dimensional decoders from bar and space widths: the CPU reader's
// EAN-13, Code 128 (with GS1) and Code 39 (with Full ASCII) on a scan line
// drawn from the widths, and the GPU reader's EAN/UPC, Code 39 and Code 128
// search on the widths as its measurement leaves them.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "oned/row_decoder.h"
#include "oned/symbol_tables.h"

namespace {

// Element widths in modules (1 to 4, sometimes up to 16 or a fraction off),
// starting with a bar after a quiet zone.
std::vector<float> Widths(FuzzedDataProvider& in) {
  std::vector<float> w;
  const int n = in.ConsumeIntegralInRange(1, 200);
  for (int i = 0; i < n && in.remaining_bytes() > 0; ++i) {
    const uint8_t b = in.ConsumeIntegral<uint8_t>();
    float m = 1 + (b & 3);
    if ((b >> 2) == 63)
      m = 1 + (b & 15);
    else if ((b >> 2) >= 56)
      m += ((b >> 2) - 59.5f) * 0.1f;
    w.push_back(m);
  }
  return w;
}

void CpuReader(FuzzedDataProvider& in, int which) {
  const float module = in.ConsumeFloatingPointInRange(1.0f, 5.0f);
  const bool whiteBars = in.ConsumeBool();
  const std::vector<float> w = Widths(in);
  // Samples across the line: quiet zone, elements, quiet zone, area-sampled.
  std::vector<int> samples;
  const int quiet = 12;
  double at = quiet * module;
  std::vector<std::pair<double, double>> bars;
  for (size_t i = 0; i < w.size(); ++i) {
    const double end = at + w[i] * module;
    if (i % 2 == 0) bars.push_back({at, end});
    at = end;
  }
  const int n = static_cast<int>(std::ceil(at + quiet * module));
  if (n < 3) return;
  const int dark = whiteBars ? 230 : 20, light = whiteBars ? 20 : 230;
  samples.assign(static_cast<size_t>(n), light);
  for (const auto& [b0, b1] : bars)
    for (int x = static_cast<int>(b0); x <= static_cast<int>(b1) && x < n; ++x) {
      const double cover = std::max(0.0, std::min<double>(x + 1, b1) - std::max<double>(x, b0));
      samples[x] = static_cast<int>(light + (dark - light) * cover);
    }
  dunsel::SampleSlot slot;
  slot.Resize(n);
  for (int i = 0; i < n; ++i) {
    slot.sampleValues[i] = samples[i];
    slot.sampleX[i] = i;
    slot.sampleY[i] = 0;
  }
  dunsel::LineElements fwd, rev;
  dunsel::LineEnds ends;
  std::u16string text;
  switch (which) {
    case 0: {
      dunsel::ReadEan13(slot, n, whiteBars, fwd);
      break;
    }
    case 1: {
      dunsel::Code128Work work;
      for (bool refine : {false, true})
        dunsel::DecodeCode128(dunsel::Code128(), slot, n, whiteBars, refine, fwd, rev, work, text, ends);
      break;
    }
    default: {
      dunsel::Code39Work work;
      const bool fullAscii = in.ConsumeBool(), checksum = in.ConsumeBool();
      for (bool refine : {false, true})
        dunsel::DecodeCode39(dunsel::Code39(), slot, n, whiteBars, fullAscii, checksum, refine, fwd, rev, work, text,
                             ends);
      break;
    }
  }
}

void GpuReader(FuzzedDataProvider& in) {
  const double module = in.ConsumeFloatingPointInRange(1.0, 5.0);
  const std::vector<float> w = Widths(in);
  hoskin::CBarcodeDecoder d;
  // Signed widths: bars positive, spaces negative, a space first half the time.
  const bool spaceFirst = in.ConsumeBool();
  double total = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    const float s = static_cast<float>(w[i] * module);
    d.widths.push_back((i % 2 == 0) != spaceFirst ? s : -s);
    total += s;
  }
  d.edgeCount = static_cast<int>(d.widths.size());
  d.profile.assign(static_cast<size_t>(total) + 1, 128);
  d.meanElementWidth = module;
  // Two lines with the same widths, so that a text is voted in.
  for (int line = 0; line < 2; ++line) {
    d.lineIndex = line;
    d.SearchMeasuredLine();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int which = in.ConsumeIntegralInRange(0, 3);
  if (which == 3)
    GpuReader(in);
  else
    CpuReader(in, which);
  return 0;
}
