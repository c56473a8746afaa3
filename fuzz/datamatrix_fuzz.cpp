// The Data Matrix path from a module bit matrix on: the bits of a data area
// of any ECC 200 size, codeword placement and packing, Reed-Solomon
// correction of the interleaved blocks, and the data codewords through every
// encodation. The first byte also lets the codewords be decoded uncorrected,
// so that the encodations see any codeword sequence.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "datamatrix/dm_codewords.h"
#include "datamatrix/dm_decode.h"
#include "datamatrix/dm_symbol.h"
#include "datamatrix/galois.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const dunsel::GaloisField gf;
  FuzzedDataProvider in(data, size);
  std::u16string text;
  if (in.ConsumeIntegralInRange(0, 3) == 0) {
    const std::vector<uint8_t> cw = in.ConsumeRemainingBytes<uint8_t>();
    dunsel::DecodeDataCodewords(cw.data(), static_cast<int>(cw.size()), text);
    return 0;
  }
  int count = 0;
  const dunsel::DmSize* sizes = dunsel::SymbolSizes(&count);
  const dunsel::DmSize& s = sizes[in.ConsumeIntegralInRange(0, count - 1)];
  const int rows = s.rows - 2 * s.regionsDown, cols = s.cols - 2 * s.regionsAcross;
  std::vector<int32_t> map, bits(static_cast<size_t>(rows) * cols);
  dunsel::PlaceCodewords(rows, cols, map);
  // Bits from the bytes, then zero: a short input is a mostly light symbol.
  for (size_t i = 0; i < bits.size(); i += 8) {
    const uint8_t b = in.ConsumeIntegral<uint8_t>();
    for (size_t k = 0; k < 8 && i + k < bits.size(); ++k) bits[i + k] = (b >> k) & 1;
  }
  std::vector<uint8_t> codewords;
  dunsel::PackCodewords(bits, map, codewords);
  float unused = 1;
  if (!dunsel::CorrectReedSolomon(gf, codewords, s, unused)) return 0;
  dunsel::DecodeDataCodewords(codewords.data(), s.dataCodewords(), text);
  return 0;
}
