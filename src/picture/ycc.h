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
void YccToBgr(const uint8_t* ycc, uint8_t* bgr, size_t count);

// The encoder's luma of one blue, green, red pixel.
inline int EncoderLuma(int blue, int green, int red) {
  return (19595 * red + 38470 * green + 7471 * blue + 32768) >> 16;
}

}  // namespace quarnel
