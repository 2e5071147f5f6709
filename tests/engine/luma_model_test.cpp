#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "carrier/luma_model.h"
#include "picture/codec.h"
#include "platform/memory_stream.h"

namespace quarnel {
namespace {

// The first quantisation table (luma) of a baseline JPEG stream, in natural order.
std::array<int, 64> LumaTableOf(const MemoryStream& stream) {
  static constexpr int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                      12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                      35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                      58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  std::array<int, 64> table{};
  const uint8_t* d = stream.Data();
  for (size_t i = 2; i + 5 + 64 <= stream.Size(); ++i) {
    if (d[i] != 0xFF || d[i + 1] != 0xDB) continue;
    EXPECT_EQ(d[i + 4], 0) << "8-bit table 0 first";
    for (int k = 0; k < 64; ++k) table[kZigzag[k]] = d[i + 5 + k];
    return table;
  }
  ADD_FAILURE() << "no quantisation table";
  return table;
}

// The repairs predict with the quantiser the encoder really writes, at every quality the program offers.
TEST(LumaModel, QuantiserIsTheEncodersAtEveryQuality) {
  std::vector<uint8_t> grey(16 * 16 * 3, 128);
  JpegEncoder encoder;
  MemoryStream stream;
  for (int quality = 1; quality <= 100; ++quality) {
    SCOPED_TRACE(quality);
    encoder.EncodePixels(grey.data(), 16, 16, stream, quality);
    EXPECT_EQ(LumaQuantiser(quality), LumaTableOf(stream));
  }
}

// Each pattern is a change of its own: no two move the pixels alike, and none leaves them all alone.
TEST(LumaModel, PatternsAreDistinctChanges) {
  const LumaTables& t = LumaTables::Get();
  std::set<std::vector<int>> seen;
  for (const Pattern& c : Patterns()) {
    std::vector<int> deltas(64);
    bool any = false;
    for (int p = 0; p < 64; ++p) any |= (deltas[p] = c.Delta(t, p)) != 0;
    EXPECT_TRUE(any) << c.d << " " << c.s << " " << c.m << " " << c.o;
    EXPECT_TRUE(seen.insert(deltas).second) << c.d << " " << c.s << " " << c.m << " " << c.o;
  }
}

}  // namespace
}  // namespace quarnel
