// The ring cipher: an additive stream cipher whose key byte is the sum of one byte from every ring.
#pragma once

#include <cstdint>

#include "payload/key_file.h"

namespace quarnel {

// Enciphers and deciphers buffers in place with the rings of a bound KeyFile. The running state is the
// key file's Positions: two calls one after the other continue one key stream.
class Cryptor {
 public:
  KeyFile* Keys = nullptr;  // not owned; empty until Bind

  // Uses keys for every following call; keys must outlive the use.
  void Bind(KeyFile& keys);
  // Adds the key stream to the first count bytes; count <= 0, an unbound cryptor or no rings change nothing.
  void Encrypt(uint8_t* buffer, int32_t count);
  // Subtracts the key stream from the first count bytes; undoes Encrypt from the same positions.
  void Decrypt(uint8_t* buffer, int32_t count);

 private:
  void Run(uint8_t* buffer, int32_t count, bool encrypt);
};

}  // namespace quarnel
