// ParseContainer over arbitrary bytes and capacities, as they come out of a picture and after the
// reveal side has deciphered them with a small fixed key file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz_keys.h"
#include "payload/container.h"
#include "payload/cryptor.h"
#include "payload/key_file.h"
#include "platform/text.h"

namespace {

quarnel::KeyFile& FixedKeys() {
  static quarnel::KeyFile keys = quarnel::fuzzing::LoadFixedKeys();
  return keys;
}

// Parses exactly capacity bytes held in a buffer of that size, so any read past it is caught.
void ParseAndCheck(const uint8_t* bytes, size_t capacity) {
  std::unique_ptr<uint8_t[]> exact(new uint8_t[capacity ? capacity : 1]);
  std::copy(bytes, bytes + capacity, exact.get());
  const quarnel::ParsedContainer parsed = quarnel::ParseContainer(exact.get(), capacity);
  switch (parsed.kind) {
    case quarnel::ParsedContainer::TextSecret:
      if (parsed.length > capacity || parsed.text.size() * 2 > capacity) std::abort();
      break;
    case quarnel::ParsedContainer::FileSecret: {
      if (parsed.length > capacity || parsed.dataOffset > capacity || parsed.dataLength > capacity - parsed.dataOffset)
        std::abort();
      // What was read can be written back: the rebuilt container parses to the same secret.
      const std::vector<uint8_t> rebuilt =
          quarnel::BuildFileContainer(parsed.fileName, exact.get() + parsed.dataOffset, parsed.dataLength);
      if (rebuilt.empty() || quarnel::PathFileName(parsed.fileName) != parsed.fileName) break;
      const quarnel::ParsedContainer again = quarnel::ParseContainer(rebuilt.data(), rebuilt.size());
      if (again.kind != quarnel::ParsedContainer::FileSecret || again.fileName != parsed.fileName ||
          again.dataLength != parsed.dataLength)
        std::abort();
      break;
    }
    case quarnel::ParsedContainer::Rejected:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Byte 0: how many of the following bytes are a password (0..7); then the password; the rest is
  // the picture's bytes, of which a prefix chosen by byte 0's high bits is the capacity.
  if (size < 1) return 0;
  const size_t passwordLength = std::min<size_t>(data[0] & 7, size - 1);
  const uint8_t* password = data + 1;
  const uint8_t* bytes = password + passwordLength;
  const size_t available = size - 1 - passwordLength;
  const size_t cut = data[0] >> 3;  // 0..31 bytes short of everything
  const size_t capacity = available > cut ? available - cut : available;

  ParseAndCheck(bytes, capacity);

  std::vector<uint8_t> deciphered(bytes, bytes + capacity);
  quarnel::KeyFile& keys = FixedKeys();
  quarnel::Cryptor cryptor;
  quarnel::Text text;
  for (size_t i = 0; i < passwordLength; ++i) text.push_back(static_cast<char16_t>(password[i]));
  quarnel::KeyFromPassword(keys, cryptor, text);
  cryptor.Decrypt(deciphered.data(), static_cast<int32_t>(deciphered.size()));
  ParseAndCheck(deciphered.data(), deciphered.size());
  return 0;
}
