// Making new key files: rings of distinct prime lengths filled from the system's cryptographic source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace quarnel {

// Most rings a generated key file may have.
inline constexpr uint32_t KeyGenMaxRings = 4096;

struct KeyGenOptions {
  uint32_t rings = 16;       // 1 to KeyGenMaxRings
  uint32_t minLength = 250;  // ring lengths are primes in [minLength, maxLength]
  uint32_t maxLength = 1000;
  std::string passPhrase = KeyFilePassPhrase;  // masks the file; at most 999 bytes, empty: unmasked
};

// The on-disk bytes of a new key file that KeyFile::Load accepts with options.passPhrase.
// Throws std::invalid_argument (Russian text) for impossible options: rings 0 or too many, too few primes
// in the range, a file over the loader's size limit or an overlong pass phrase;
// std::runtime_error when the system's random source fails.
std::vector<uint8_t> GenerateKeyFile(const KeyGenOptions& options);

// Most rings GenerateKeyFile can make with options' ring lengths: one distinct prime per ring.
uint32_t KeyGenRingLimit(const KeyGenOptions& options);

// Bytes from getrandom(2); throws std::runtime_error when the source fails.
void FillSecureRandom(uint8_t* buffer, size_t size);

}  // namespace quarnel
