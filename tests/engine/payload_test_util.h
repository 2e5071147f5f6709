// Small helpers shared by the payload tests: a private temporary folder and hand-made key files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "test_pictures.h"

namespace quarnel::testing {

using Bytes = std::vector<uint8_t>;

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void PutU32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Appends the 32-bit wrapping byte sum of plain, as the key file's checksum.
inline Bytes Seal(Bytes plain) {
  uint32_t sum = 0;
  for (uint8_t b : plain) sum += b;
  PutU32(plain, sum);
  return plain;
}

// Plain key file (checksum included) with the given rings and extra bytes behind them.
inline Bytes PlainKeyFile(const std::vector<Bytes>& rings, const Bytes& extra = {}) {
  Bytes out;
  PutU32(out, static_cast<uint32_t>(rings.size()));
  for (const Bytes& r : rings) PutU32(out, static_cast<uint32_t>(r.size()));
  for (const Bytes& r : rings) out.insert(out.end(), r.begin(), r.end());
  out.insert(out.end(), extra.begin(), extra.end());
  return Seal(out);
}

// Byte k plus pass-phrase byte k mod m: the on-disk form of a plain key file.
inline Bytes Mask(Bytes bytes, const std::string& passPhrase) {
  if (passPhrase.empty()) return bytes;
  for (size_t k = 0; k < bytes.size(); ++k)
    bytes[k] = static_cast<uint8_t>(bytes[k] + static_cast<uint8_t>(passPhrase[k % passPhrase.size()]));
  return bytes;
}

// Folder of the running test executable, where the build places secret.key.
inline std::string ExecutableDir() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

}  // namespace quarnel::testing
