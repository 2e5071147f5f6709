// KeyFile::Load on arbitrary files, then positions and a short cipher run over what it accepted.
//
// The first input byte chooses how the rest becomes a file: bit 0 seals it with a correct checksum
// (so the layout checks behind the checksum are reached), bit 1 masks it with the program's pass phrase.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "payload/cryptor.h"
#include "payload/key_file.h"
#include "platform/text.h"
#include "settings/settings.h"

namespace {

const std::string& ScratchPath() {
  static const std::string path = "/tmp/quarnel-fuzz-key-" + std::to_string(::getpid()) + ".key";
  return path;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

void CheckInvariants(const quarnel::KeyFile& keys) {
  if (keys.RingLengths.size() != keys.RingCount || keys.RingOffsets.size() != keys.RingCount ||
      keys.Positions.size() != keys.RingCount || keys.RingData.size() != keys.DataLength)
    std::abort();
  for (uint32_t i = 0; i < keys.RingCount; ++i) {
    if (keys.RingLengths[i] == 0 || static_cast<uint64_t>(keys.RingOffsets[i]) + keys.RingLengths[i] > keys.DataLength)
      std::abort();
  }
}

// Positions from the input, then encipher and decipher 64 bytes: the round trip must restore them.
void Exercise(quarnel::KeyFile& keys, const uint8_t* data, size_t size) {
  std::vector<uint32_t> positions(keys.RingCount);
  for (uint32_t i = 0; i < keys.RingCount; ++i) {
    uint32_t v = 0;
    for (size_t b = 0; b < 4 && size > 0; ++b) v |= static_cast<uint32_t>(data[(4 * i + b) % size]) << (8 * b);
    positions[i] = v ^ (i * 2654435761u);
  }
  keys.SetPositions(positions.data());
  quarnel::Cryptor cryptor;
  cryptor.Bind(keys);
  uint8_t plain[64];
  for (size_t i = 0; i < sizeof plain; ++i) plain[i] = static_cast<uint8_t>(i * 31 + 7);
  uint8_t buffer[64];
  std::copy(plain, plain + sizeof plain, buffer);
  cryptor.Encrypt(buffer, sizeof buffer);
  keys.SetPositions(positions.data());
  cryptor.Decrypt(buffer, sizeof buffer);
  if (!std::equal(plain, plain + sizeof plain, buffer)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  std::vector<uint8_t> file(data + 1, data + size);
  if ((mode & 1) && file.size() >= 8) {
    uint32_t sum = 0;
    for (size_t k = 0; k + 4 < file.size(); ++k) sum += file[k];
    for (size_t b = 0; b < 4; ++b) file[file.size() - 4 + b] = static_cast<uint8_t>(sum >> (8 * b));
  }
  const std::string& phrase = quarnel::KeyFilePassPhrase;
  if (mode & 2) {
    for (size_t k = 0; k < file.size(); ++k)
      file[k] = static_cast<uint8_t>(file[k] + static_cast<uint8_t>(phrase[k % phrase.size()]));
  }
  WriteFile(ScratchPath(), file);
  const quarnel::Text path = quarnel::FromUtf8(ScratchPath());

  for (const std::string& passPhrase : {std::string(), phrase}) {
    quarnel::KeyFile keys;
    const int32_t result = keys.Load(path, passPhrase);
    if (result != quarnel::KeyFileLoaded) {
      if (keys.RingCount != 0) std::abort();
      continue;
    }
    CheckInvariants(keys);
    Exercise(keys, data, size);
  }
  ::unlink(ScratchPath().c_str());
  return 0;
}
