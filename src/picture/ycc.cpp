#include "picture/ycc.h"

#include <array>

namespace quarnel {

namespace {

// 16-bit fixed point, rounded to nearest, as the decoder builds its tables.
constexpr int32_t Fix(double x) { return static_cast<int32_t>(x * 65536.0 + 0.5); }
constexpr int32_t kHalf = 1 << 15;
// The constants YccToBgr spells out.
static_assert(Fix(1.77200) == 116130 && Fix(0.34414) == 22554 && Fix(0.71414) == 46802 && Fix(1.40200) == 91881);

struct Tables {
  std::array<int16_t, 256> crRed, cbBlue;
  std::array<int32_t, 256> crGreen, cbGreen;
  Tables() {
    for (int i = 0; i < 256; ++i) {
      const int32_t x = i - 128;
      // Arithmetic shifts of negative products, as the decoder does on every platform we build for.
      crRed[i] = static_cast<int16_t>((Fix(1.40200) * x + kHalf) >> 16);
      cbBlue[i] = static_cast<int16_t>((Fix(1.77200) * x + kHalf) >> 16);
      crGreen[i] = -Fix(0.71414) * x;
      cbGreen[i] = -Fix(0.34414) * x + kHalf;
    }
  }
};

const Tables& ConversionTables() {
  static const Tables tables;
  return tables;
}

}  // namespace

ChromaTerms ChromaTermsOf(uint8_t cb, uint8_t cr) {
  const Tables& t = ConversionTables();
  return {t.cbBlue[cb], (t.cbGreen[cb] + t.crGreen[cr]) >> 16, t.crRed[cr]};
}

}  // namespace quarnel
