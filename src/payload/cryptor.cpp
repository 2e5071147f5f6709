#include "payload/cryptor.h"

namespace quarnel {

void Cryptor::Bind(KeyFile& keys) { Keys = &keys; }

void Cryptor::Encrypt(uint8_t* buffer, int32_t count) { Run(buffer, count, true); }

void Cryptor::Decrypt(uint8_t* buffer, int32_t count) { Run(buffer, count, false); }

void Cryptor::Run(uint8_t* buffer, int32_t count, bool encrypt) {
  if (Keys == nullptr || count <= 0) return;
  KeyFile& k = *Keys;
  const uint32_t rings = k.RingCount;
  if (rings == 0) return;
  // Load guarantees these; the members are public, so a hand-made key file that breaks them is
  // left alone rather than read past its arrays.
  if (k.Positions.size() < rings || k.RingLengths.size() < rings || k.RingOffsets.size() < rings) return;
  for (uint32_t j = 0; j < rings; ++j) {
    if (k.RingLengths[j] == 0 || static_cast<uint64_t>(k.RingOffsets[j]) + k.RingLengths[j] > k.RingData.size()) {
      return;
    }
  }
  uint32_t* positions = k.Positions.data();
  const uint32_t* lengths = k.RingLengths.data();
  const uint32_t* offsets = k.RingOffsets.data();
  const uint8_t* data = k.RingData.data();
  for (int32_t t = 0; t < count; ++t) {
    uint8_t key = 0;
    for (uint32_t j = 0; j < rings; ++j) {
      // Reduced lazily: a position may start at any value and may equal the length after a step.
      if (positions[j] >= lengths[j]) positions[j] %= lengths[j];
      key = static_cast<uint8_t>(key + data[offsets[j] + positions[j]]);
      ++positions[j];
    }
    buffer[t] = encrypt ? static_cast<uint8_t>(buffer[t] + key) : static_cast<uint8_t>(buffer[t] - key);
  }
}

}  // namespace quarnel
