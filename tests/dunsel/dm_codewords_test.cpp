// Data Matrix codewords from a drawn, axis-parallel grid: the field tables,
// the size table, module sampling with placement for every size, and
// Reed-Solomon correction of interleaved blocks.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "datamatrix/dm_decode.h"
#include "dm_grid.h"

namespace {

using dunsel::DmSize;
using dunsel::FindSymbolSize;
using dunsel::GaloisField;
using dunsel_test::DmOptions;
using dunsel_test::DrawnCodewords;
using dunsel_test::ZintDataMatrix;

// One GaloisField serves every test: as a function-local static it is built on the first call and
// reused, so the exhaustive checks below build it once.
const GaloisField& Field() {
  static const GaloisField gf;
  return gf;
}

// Carry-less product reduced by the field polynomial.
int SlowMul(int a, int b) {
  // Shift-and-add multiplication: each set bit of b XORs the current a into p, and a doubles each
  // round, folded back below 256 by 0x12D once bit 8 appears. For 0x80 times 2: bit 0 is clear and
  // a becomes 0x100, which folds to 0x2D; the next bit adds it, giving 0x2D, the value expected of
  // power(8) below.
  int p = 0;
  for (; b; b >>= 1) {
    if (b & 1) p ^= a;
    a <<= 1;
    if (a & 0x100) a ^= 0x12D;
  }
  return p;
}

TEST(DataMatrixField, TablesMatchPolynomialArithmetic) {
  const GaloisField& gf = Field();
  // These pin the table's conventions: the logarithm of 1 reads 255 rather than 0, and that of 0
  // reads -255.
  EXPECT_EQ(gf.log(1), 255);
  EXPECT_EQ(gf.log(0), -255);
  EXPECT_EQ(gf.power(0), 1);
  EXPECT_EQ(gf.power(8), 0x2D);
  // All 65536 pairs are checked; ASSERT stops at the first mismatch, so a bad table gives one
  // failure rather than thousands.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const uint8_t p = gf.mul(static_cast<uint8_t>(a), static_cast<uint8_t>(b));
      ASSERT_EQ(p, SlowMul(a, b)) << a << " * " << b;
      ASSERT_EQ(gf.add(static_cast<uint8_t>(a), static_cast<uint8_t>(b)), a ^ b);
      // Division is checked as the inverse of multiplication, skipping b = 0; a = 0 stays in, so 0
      // / b must come back as 0.
      if (b != 0) {
        ASSERT_EQ(gf.div(p, static_cast<uint8_t>(b)), a) << a << " * " << b << " / " << b;
      }
    }
  }
}

TEST(DataMatrixSizes, LookupByRowsAndColumns) {
  struct Case {
    int rows, cols;
    int total;  // 0: no size
    int blocks;
  };
  // A zero total marks a shape the table must not hold. 18 x 8 fails although 8 x 18 is found, so
  // rows and columns are not interchangeable; 11 x 11, 12 x 18 and 8 x 8 are no sizes at all.
  const Case cases[] = {{10, 10, 8, 1},  {12, 12, 12, 1},  {8, 18, 12, 1},   {18, 8, 0, 0},
                        {16, 48, 77, 1}, {52, 52, 288, 2}, {64, 64, 392, 2}, {144, 144, 2178, 10},
                        {11, 11, 0, 0},  {12, 18, 0, 0},   {8, 8, 0, 0}};
  for (const Case& c : cases) {
    const DmSize* s = FindSymbolSize(c.rows, c.cols);
    if (c.total == 0) {
      EXPECT_EQ(s, nullptr) << c.rows << "x" << c.cols;
      continue;
    }
    ASSERT_NE(s, nullptr) << c.rows << "x" << c.cols;
    EXPECT_EQ(s->totalCodewords, c.total);
    EXPECT_EQ(s->blocks, c.blocks);
  }
}

// Digits that fill about half of a symbol's data codewords.
std::string DigitsFor(const DmSize& s) {
  std::string d;
  // (i * 7) % 10 runs through all ten digits (0, 7, 4, 1, 8, 5, 2, 9, 6, 3) before repeating. The
  // string has one digit per data codeword.
  for (int i = 0; i < s.dataCodewords(); ++i) d += static_cast<char>('0' + (i * 7) % 10);
  return d;
}

TEST(DataMatrixCodewords, EverySizeReadsFromItsDrawnGrid) {
  int count = 0;
  const DmSize* sizes = dunsel::SymbolSizes(&count);
  ASSERT_EQ(count, 30);
  // Versions are 1-based indices into the 30-entry table.
  for (int version = 1; version <= 30; ++version) {
    const DmSize& expected = sizes[version - 1];
    DmOptions o;
    o.size = version;
    const std::string text = DigitsFor(expected);
    const dunsel_test::DmMatrix m = ZintDataMatrix(text, o);
    ASSERT_EQ(m.rows, expected.rows);
    ASSERT_EQ(m.cols, expected.cols);
    // Each symbol is read twice, drawn normally and inverted, and the reader is told which.
    for (bool negative : {false, true}) {
      SCOPED_TRACE(std::to_string(m.rows) + "x" + std::to_string(m.cols) + (negative ? " negative" : ""));
      dunsel_test::DrawnGrid g = dunsel_test::DrawGrid(m, 4, negative);
      dunsel::CodewordReader reader;
      std::vector<uint8_t> cw;
      dunsel::CodewordSample sample;
      ASSERT_TRUE(reader.Read(g.frame.frame(), g.candidate, expected, negative, 125, cw, sample));
      float unused = 0;
      ASSERT_TRUE(dunsel::CorrectReedSolomon(Field(), cw, expected, unused));
      EXPECT_FLOAT_EQ(unused, 1.0f);
      std::u16string decoded;
      dunsel::DecodeDataCodewords(cw.data(), expected.dataCodewords(), decoded);
      EXPECT_EQ(decoded, std::u16string(text.begin(), text.end()));
      // The expected contrast is the span between levels 210 and 40 over 255, about 0.667.
      EXPECT_NEAR(sample.contrast, (210 - 40) / 255.0, 0.01);
      EXPECT_FLOAT_EQ(sample.widthRatio, 0.9f);
    }
  }
}

TEST(DataMatrixCodewords, TracksTooShortForTheSizeReadNothing) {
  // Version 2 is the 12 x 12 size that the read below is given.
  const dunsel_test::DmMatrix m = ZintDataMatrix("1234", DmOptions{.size = 2});
  dunsel_test::DrawnGrid g = dunsel_test::DrawGrid(m);
  dunsel::CodewordReader reader;
  std::vector<uint8_t> cw;
  dunsel::CodewordSample sample;
  // 12 x 12 counts but clock points of 10 x 10.
  g.candidate.rowPoints = 9;
  EXPECT_FALSE(reader.Read(g.frame.frame(), g.candidate, *FindSymbolSize(12, 12), false, 125, cw, sample));
}

// Indices of a block's codewords: the whole sequence is dealt to the blocks
// in turn.
std::vector<int> BlockIndices(const DmSize& s, int b) {
  std::vector<int> idx;
  // Codeword i belongs to block i mod blocks. For 144 x 144, 2178 codewords dealt to 10 blocks
  // leave blocks 0 to 7 with 218 each and blocks 8 and 9 with 217, as checked below.
  for (int i = b; i < s.totalCodewords; i += s.blocks) idx.push_back(i);
  return idx;
}

// Changes `errors` codewords of every block, each to a different value.
std::vector<uint8_t> Damage(std::vector<uint8_t> cw, const DmSize& s, int errors, std::mt19937& rng) {
  for (int b = 0; b < s.blocks; ++b) {
    std::vector<int> idx = BlockIndices(s, b);
    // The shuffle picks `errors` distinct positions. XOR with a value from 1 to 255 is never a
    // no-op, so each chosen codeword really changes. cw arrives by value, so the caller's good
    // codewords stay intact.
    std::shuffle(idx.begin(), idx.end(), rng);
    for (int e = 0; e < errors; ++e)
      cw[static_cast<size_t>(idx[static_cast<size_t>(e)])] ^= static_cast<uint8_t>(1 + rng() % 255);
  }
  return cw;
}

TEST(DataMatrixReedSolomon, CorrectsUpToHalfTheBlockErrorCorrection) {
  struct Case {
    int version;
  };
  // One block, two (52 x 52, 64 x 64), ten blocks of 218 and 217 codewords
  // (144 x 144), and rectangles.
  const Case cases[] = {{1}, {2}, {8}, {15}, {16}, {17}, {24}, {25}, {26}, {30}};
  std::mt19937 rng(7);
  int count = 0;
  const DmSize* sizes = dunsel::SymbolSizes(&count);
  for (const Case& c : cases) {
    const DmSize& s = sizes[c.version - 1];
    SCOPED_TRACE(std::to_string(s.rows) + "x" + std::to_string(s.cols));
    const std::vector<uint8_t> good = DrawnCodewords(ZintDataMatrix(DigitsFor(s), DmOptions{.size = c.version}));
    ASSERT_EQ(good.size(), static_cast<size_t>(s.totalCodewords));
    if (s.blocks == 10) {
      EXPECT_EQ(BlockIndices(s, 7).size(), 218u);
      EXPECT_EQ(BlockIndices(s, 8).size(), 217u);
    }
    // t is the number of errors one block can correct. For 64 x 64 (112 error correction
    // codewords, 2 blocks), t = 112 / 4 = 28, so 1, 14 and 28 errors per block are tried.
    const int t = s.ecCodewords / (2 * s.blocks);
    for (int errors : {1, (t + 1) / 2, t}) {
      std::vector<uint8_t> cw = Damage(good, s, errors, rng);
      float unused = 0;
      ASSERT_TRUE(dunsel::CorrectReedSolomon(Field(), cw, s, unused)) << errors << " errors per block";
      EXPECT_EQ(cw, good);
      // Each corrected error spends two error correction codewords: 28 errors in each of the 2
      // blocks of 64 x 64 give 1 - 2 * 28 * 2 / 112 = 0.
      EXPECT_NEAR(unused, 1.0 - 2.0 * errors * s.blocks / s.ecCodewords, 1e-5);
    }
    // With one error past t in each block, a success that restores exactly the good codewords
    // fails the check. Giving up passes, and so does landing on other codewords.
    for (int trial = 0; trial < 3; ++trial) {
      std::vector<uint8_t> cw = Damage(good, s, t + 1, rng);
      float unused = 0;
      const bool ok = dunsel::CorrectReedSolomon(Field(), cw, s, unused);
      EXPECT_TRUE(!ok || cw != good) << t + 1 << " errors per block read as the symbol";
    }
  }
}

TEST(DataMatrixReedSolomon, ErrorsInOneBlockOnlyCountOnce) {
  const DmSize& s = *FindSymbolSize(64, 64);
  const std::vector<uint8_t> good = DrawnCodewords(ZintDataMatrix(DigitsFor(s), DmOptions{.size = 16}));
  std::vector<uint8_t> cw = good;
  const std::vector<int> idx = BlockIndices(s, 1);
  // Five errors at every eleventh entry of block 1 (entries 0, 11, 22, 33 and 44); block 0 is left
  // untouched.
  for (int e = 0; e < 5; ++e) cw[static_cast<size_t>(idx[static_cast<size_t>(e * 11)])] ^= 0x5A;
  float unused = 0;
  ASSERT_TRUE(dunsel::CorrectReedSolomon(Field(), cw, s, unused));
  EXPECT_EQ(cw, good);
  // Only block 1's five errors spend codewords, 2 * 5 = 10 of the 112, so the clean block 0 adds
  // nothing.
  EXPECT_NEAR(unused, 1.0 - 10.0 / 112, 1e-5);
}

}  // namespace
