// The small fixed key file that fuzz_container deciphers with, shared with the seed maker.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "payload/key_file.h"
#include "platform/text.h"

namespace quarnel::fuzzing {

// Three short rings, unmasked, loaded through KeyFile::Load like the real file.
inline KeyFile LoadFixedKeys() {
  std::vector<uint8_t> plain;
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) plain.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const uint32_t lengths[3] = {7, 11, 13};
  put(3);
  for (uint32_t l : lengths) put(l);
  for (uint32_t i = 0; i < 7 + 11 + 13; ++i) plain.push_back(static_cast<uint8_t>(i * 37 + 11));
  uint32_t sum = 0;
  for (uint8_t b : plain) sum += b;
  put(sum);
  const std::string path = "/tmp/quarnel-fuzz-keys-" + std::to_string(::getpid()) + ".key";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(plain.data(), 1, plain.size(), f) != plain.size()) std::abort();
  std::fclose(f);
  KeyFile keys;
  const int32_t result = keys.Load(FromUtf8(path), "");
  ::unlink(path.c_str());
  if (result != KeyFileLoaded) std::abort();
  return keys;
}

}  // namespace quarnel::fuzzing
