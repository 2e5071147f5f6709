#include "payload/reveal_command.h"

#include "payload/container.h"
#include "payload/messages.h"
#include "picture/file_io.h"
#include "settings/settings.h"

namespace quarnel {

RevealResult RevealSecret(bool secretImageLoaded, const JPEG_STEG& carrier, const Text& password,
                          const Text& keyFilePath, KeyFile& keys, Cryptor& cryptor) {
  RevealResult result;
  if (!secretImageLoaded) {
    result.message = msg::NoSecretPicture;
    return result;
  }
  if (!FileExists(keyFilePath)) {
    result.message = msg::KeyFileMissing;
    return result;
  }
  const int32_t capacity = carrier.Capacity;
  std::vector<uint8_t> bytes(static_cast<size_t>(capacity > 0 ? capacity : 0));
  carrier.ReadBytes(bytes.data(), capacity);
  // A key file that fails to load leaves no rings: the bytes stay enciphered and are rejected below.
  keys.Load(keyFilePath, KeyFilePassPhrase);
  KeyFromPassword(keys, cryptor, password);
  cryptor.Decrypt(bytes.data(), static_cast<int32_t>(bytes.size()));

  const ParsedContainer parsed = ParseContainer(bytes.data(), bytes.size());
  switch (parsed.kind) {
    case ParsedContainer::TextSecret:
      result.kind = RevealResult::TextSecret;
      result.text = parsed.text;
      break;
    case ParsedContainer::FileSecret:
      result.kind = RevealResult::FileSecret;
      result.proposedName = SafeFileName(parsed.fileName);
      result.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(parsed.dataOffset),
                         bytes.begin() + static_cast<std::ptrdiff_t>(parsed.dataOffset + parsed.dataLength));
      break;
    default:
      result.message = msg::WrongKey;
  }
  return result;
}

Text SafeFileName(const Text& storedName) {
  Text name;
  for (const char16_t c : PathFileName(storedName)) {
    if (c < 0x20 || c == 0x7F) continue;
    name.push_back(c);
  }
  if (name.empty() || name == u"." || name == u"..") return u"secret.bin";
  return name;
}

void WriteRevealedFile(const Text& path, const std::vector<uint8_t>& data, bool replaceExisting) {
  WriteOptions options;
  options.replaceExisting = replaceExisting;
  WriteFileAtomically(path, data.data(), data.size(), options);
}

}  // namespace quarnel
