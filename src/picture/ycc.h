// The decoder's integer YCbCr -> BGR conversion, reproduced exactly, so that a picture decoded as
// Y, Cb, Cr can be turned into the very pixels a BGR decode gives, values before clamping included.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarnel {

// What a pixel's chroma adds to its luma in each channel before the result is clamped to 0..255.
struct ChromaTerms {
  int blue, green, red;
};

// The chroma terms of one upsampled (Cb, Cr) pair.
ChromaTerms ChromaTermsOf(uint8_t cb, uint8_t cr);

// A channel value as the decoder delivers it: luma plus chroma term, clamped.
inline uint8_t ClampChannel(int value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

// Converts count pixels of interleaved Y, Cb, Cr into blue, green, red; in and out may not overlap.
// Inline, with the tables' own 16-bit fixed-point formulas, so that the compiler can run a short
// row of pixels at once.
inline void YccToBgr(const uint8_t* ycc, uint8_t* bgr, size_t count) {
  constexpr int32_t kHalf = 1 << 15, kCbBlue = 116130, kCbGreen = 22554, kCrGreen = 46802, kCrRed = 91881;
  for (size_t i = 0; i < count; ++i) {
    const int32_t y = ycc[3 * i], cb = ycc[3 * i + 1] - 128, cr = ycc[3 * i + 2] - 128;
    bgr[3 * i] = ClampChannel(y + ((kCbBlue * cb + kHalf) >> 16));
    bgr[3 * i + 1] = ClampChannel(y + ((kHalf - kCbGreen * cb - kCrGreen * cr) >> 16));
    bgr[3 * i + 2] = ClampChannel(y + ((kCrRed * cr + kHalf) >> 16));
  }
}

// The encoder's luma of one blue, green, red pixel.
inline int EncoderLuma(int blue, int green, int red) {
  return (19595 * red + 38470 * green + 7471 * blue + 32768) >> 16;
}

}  // namespace quarnel
