#include "payload/reveal_command.h"

#include "payload/container.h"
#include "payload/messages.h"
#include "platform/file_io.h"
#include "settings/settings.h"

namespace quarnel {

namespace {

ParsedContainer DecipherWith(const std::vector<uint8_t>& read, const Text& password, AnsiFallback fallback,
                             KeyFile& keys, Cryptor& cryptor, std::vector<uint8_t>& bytes) {
  bytes = read;
  KeyFromPassword(keys, cryptor, password, fallback);
  cryptor.Decrypt(bytes.data(), static_cast<int32_t>(bytes.size()));
  return ParseContainer(bytes.data(), bytes.size());
}

// Deciphers with the password's best-fit keying, and for a password whose best-fit letters once keyed
// as '?' also that way, so pictures made before still open.
ParsedContainer Decipher(const std::vector<uint8_t>& read, const Text& password, KeyFile& keys, Cryptor& cryptor,
                         std::vector<uint8_t>& bytes) {
  ParsedContainer parsed = DecipherWith(read, password, AnsiFallback::BestFit, keys, cryptor, bytes);
  if (parsed.kind != ParsedContainer::Rejected || password.empty() ||
      PasswordToAnsi(password, AnsiFallback::BestFit) == PasswordToAnsi(password, AnsiFallback::QuestionMark)) {
    return parsed;
  }
  return DecipherWith(read, password, AnsiFallback::QuestionMark, keys, cryptor, bytes);
}

// Marks that reorder how a name is shown (U+202E makes "photo\u202Egnp.exe" look like "photoexe.png").
bool IsBidiControl(char16_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

RevealResult RevealSecret(bool secretImageLoaded, const Carrier& carrier, const Text& password, const Text& keyFilePath,
                          KeyFile& keys, Cryptor& cryptor) {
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
  std::vector<uint8_t> read(static_cast<size_t>(capacity > 0 ? capacity : 0));
  carrier.ReadBytes(read.data(), capacity);
  // A key file that does not load would leave the bytes enciphered and blame the password.
  if (const int32_t loaded = keys.Load(keyFilePath, KeyFilePassPhrase); loaded != KeyFileLoaded) {
    result.message = KeyFileLoadMessage(loaded, keyFilePath);
    return result;
  }
  std::vector<uint8_t> bytes;
  const ParsedContainer parsed = Decipher(read, password, keys, cryptor, bytes);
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
  const Text last = PathFileName(storedName);
  for (size_t i = 0; i < last.size(); ++i) {
    char16_t c = last[i];
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || IsBidiControl(c)) continue;
    // A lone surrogate is no character, and on the way to the file system it would turn into a raw byte.
    const bool high =
        c >= 0xD800 && c <= 0xDBFF && i + 1 < last.size() && last[i + 1] >= 0xDC00 && last[i + 1] <= 0xDFFF;
    if (high) {
      name.push_back(c);
      name.push_back(last[++i]);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    // A leading dot would make a hidden file such as .bashrc in the folder it lands in.
    if (c == u'.' && name.empty()) continue;
    name.push_back(c);
  }
  if (name.empty()) return u"secret.bin";
  return name;
}

void WriteRevealedFile(const Text& path, const std::vector<uint8_t>& data, bool replaceExisting) {
  WriteOptions options;
  options.replaceExisting = replaceExisting;
  WriteFileAtomically(path, data.data(), data.size(), options);
}

}  // namespace quarnel
