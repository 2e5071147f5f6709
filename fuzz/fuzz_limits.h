// Limits that keep the fuzz targets searching rather than waiting.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarnel::fuzzing {

// Largest picture a JPEG frame header may claim here. Pictures up to the codec's limit decode, but one
// of 100 M pixels takes seconds even when its data is missing, which is no finding and stalls the search.
inline constexpr uint64_t FuzzMaxPixels = 4'000'000;

// The size in the first JPEG frame header (SOFn), or 0 when there is none.
inline uint64_t ClaimedPixels(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 9 <= size; ++i) {
    if (data[i] != 0xFF) continue;
    const uint8_t m = data[i + 1];
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      const uint64_t height = static_cast<uint64_t>(data[i + 5]) << 8 | data[i + 6];
      const uint64_t width = static_cast<uint64_t>(data[i + 7]) << 8 | data[i + 8];
      return width * height;
    }
  }
  return 0;
}

}  // namespace quarnel::fuzzing
