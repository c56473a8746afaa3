/*
 * Builds GF(256) lookup tables once and hands GaloisField pointers into them. Antilogs come from
 * repeated doubling reduced by 0x12D, and logs invert them. Sum, product and quotient tables are
 * then indexed a * 256 + b. The function-local static builds them on first use.
 */
#include "galois.h"

#include <array>
#include <memory>

namespace dunsel {

namespace {

struct Tables {
  std::array<int32_t, 256> antilog{}, log{};
  std::array<uint8_t, 65536> product{}, sum{}, quotient{};
};

std::unique_ptr<const Tables> Build() {
  auto tables = std::make_unique<Tables>();
  Tables& t = *tables;
  t.antilog[0] = 1;
  for (int i = 1; i < 256; ++i) {
    int v = t.antilog[i - 1] * 2;
    if (v > 255) v ^= 0x12D;
    t.antilog[i] = v;
  }
  t.log[0] = -255;
  for (int i = 1; i < 256; ++i) t.log[t.antilog[i]] = i;
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const int k = a * 256 + b;
      t.sum[k] = static_cast<uint8_t>(a ^ b);
      // A zero operand leaves product and quotient at their value-initialised 0, so division by
      // zero also reads 0.
      if (a == 0 || b == 0) continue;
      t.product[k] = static_cast<uint8_t>(t.antilog[(t.log[a] + t.log[b]) % 255]);
      t.quotient[k] = static_cast<uint8_t>(t.antilog[(t.log[a] - t.log[b] + 255) % 255]);
    }
  }
  return tables;
}

// Built once for the process: every reader shares them.
const Tables& SharedTables() {
  static const std::unique_ptr<const Tables> tables = Build();
  return *tables;
}

}  // namespace

GaloisField::GaloisField()
    : antilog_(SharedTables().antilog.data()),
      log_(SharedTables().log.data()),
      product_(SharedTables().product.data()),
      sum_(SharedTables().sum.data()),
      quotient_(SharedTables().quotient.data()) {}

}  // namespace dunsel
