/*
 * Lays out and reads the secret container, and turns a password into cipher positions. The
 * builders write a 32-bit little-endian total length, then either "TEXT:", UTF-16LE units and a
 * zero unit, or a UTF-16LE file name, a zero unit and the file's bytes. ParseContainer reads the
 * same layout back and tells the two kinds apart by the marker. Password characters become single
 * bytes through an iconv converter to AnsiCodePage, with the windows-1251 best-fit table as a
 * fallback on request. KeyFromPassword repeats those bytes into one 32-bit position per ring and
 * binds the cryptor to the key file.
 */
#include "payload/container.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <strings.h>
#include <stdexcept>

#include "payload/ansi_best_fit.h"
#include "settings/settings.h"

namespace quarnel {

namespace {

constexpr char kTextMarker[5] = {'T', 'E', 'X', 'T', ':'};

// Least significant byte first: 0x01020304 is stored as 04 03 02 01.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
      static_cast<uint32_t>(p[3]) << 24;
}

// Reads a UTF-16 unit low byte first, matching PutUnits.
char16_t GetUnit(const uint8_t* p) { return static_cast<char16_t>(p[0] | p[1] << 8); }

void PutUnits(uint8_t* p, const Text& text) {
  for (char16_t u : text) {
    *p++ = static_cast<uint8_t>(u & 0xFF);
    *p++ = static_cast<uint8_t>(u >> 8);
  }
}

class Converter {
 public:
  // The converter goes from UCS-4LE to AnsiCodePage; a failed open becomes an exception, so an
  // object never holds an unusable handle.
  Converter() : handle_(iconv_open(AnsiCodePage, "UCS-4LE")) {
    if (handle_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("Нет преобразования в кодировку ") + AnsiCodePage);
  }
  ~Converter() { iconv_close(handle_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // The single byte for code point cp; nullopt when the code page has none.
  std::optional<char> Convert(char32_t cp) {
    // Resets the conversion state, so that a failed earlier call leaves nothing behind for this
    // character.
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    char in[4];
    // The code point is written as four little-endian bytes to match the UCS-4LE input.
    for (int i = 0; i < 4; ++i) in[i] = static_cast<char>(cp >> (8 * i));
    char out[8];
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = sizeof in;
    size_t outLeft = sizeof out;
    const size_t result = iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft);
    // Only an exact, reversible one-byte mapping counts; anything else is what the platform's
    // conversion gives for an unmappable character.
    if (result != 0 || inLeft != 0 || outPtr - out != 1) return std::nullopt;
    return out[0];
  }

 private:
  iconv_t handle_;
};

}  // namespace

uint32_t TextContainerSize(const Text& text) {
  if (text.empty()) return 0;
  // The 11 bytes are 4 for the length, 5 for the marker and 2 for the terminator; "Hi" gives 2·2 +
  // 11 = 15.
  const uint64_t size = 2 * static_cast<uint64_t>(text.size()) + 11;
  return size > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                     : static_cast<uint32_t>(size);
}

uint64_t FileContainerSize(uint64_t fileSize, const Text& fileName) {
  // Six bytes of overhead are the 4-byte length and the 2-byte zero unit after the name; a 5-unit
  // name and 100 bytes give 116.
  const uint64_t overhead = 2 * static_cast<uint64_t>(PathFileName(fileName).size()) + 6;
  if (fileSize > std::numeric_limits<uint64_t>::max() - overhead) return std::numeric_limits<uint64_t>::max();
  return fileSize + overhead;
}

std::vector<uint8_t> BuildTextContainer(const Text& text) {
  const uint32_t size = TextContainerSize(text);
  // UINT32_MAX marks a text too long for the length field, so it is refused here together with the
  // empty text.
  if (size == 0 || size == std::numeric_limits<uint32_t>::max()) return {};
  std::vector<uint8_t> out(size, 0);  // the terminator is the last two zero bytes
  PutU32(out.data(), size);
  std::memcpy(out.data() + 4, kTextMarker, sizeof kTextMarker);
  // Units start after the length (4) and the marker (5); the zero-filled vector already holds the
  // terminator.
  PutUnits(out.data() + 9, text);
  return out;
}

std::vector<uint8_t> BuildFileContainer(const Text& storedName, const uint8_t* data, size_t size) {
  const Text name = PathFileName(storedName);
  const uint64_t total = FileContainerSize(size, name);
  if (total > std::numeric_limits<uint32_t>::max()) return {};
  std::vector<uint8_t> out(static_cast<size_t>(total), 0);
  PutU32(out.data(), static_cast<uint32_t>(total));
  PutUnits(out.data() + 4, name);
  // The data follows the length, the name and its zero unit (4 + 2m + 2); with size 0 the copy is
  // skipped, so data is not read.
  if (size > 0) std::memcpy(out.data() + 6 + 2 * name.size(), data, size);
  return out;
}

ParsedContainer ParseContainer(const uint8_t* bytes, size_t capacity) {
  ParsedContainer result;
  if (bytes == nullptr || capacity < 4) return result;
  const uint32_t f = GetU32(bytes);
  result.length = f;
  // The length is reported even when it is refused for exceeding the buffer.
  if (f > capacity) return result;

  // The marker needs 9 bytes; a buffer shorter than that is tried only as a file container.
  if (capacity >= 9 && std::memcmp(bytes + 4, kTextMarker, sizeof kTextMarker) == 0) {
    // Fewer than 11 bytes leave no room for the terminator.
    if (f < 11) return result;
    // w counts the units after the marker; f = 15 gives w = 3, so at most 2 units are read.
    const size_t w = (f - 9) / 2;
    // The last of the w units counts as zero whatever it holds.
    for (size_t i = 0; i + 1 < w; ++i) {
      const char16_t unit = GetUnit(bytes + 9 + 2 * i);
      if (unit == 0) break;
      result.text.push_back(unit);
    }
    result.kind = ParsedContainer::TextSecret;
    return result;
  }

  const size_t half = f / 2;
  // Keeping i below f/2 − 2 keeps the zero unit and a non-negative data length inside f; f = 16
  // gives bound 6, and a zero at i = 0 means an empty name with 10 data bytes at offset 6. An f
  // below 6 gives bound 0 and a rejection.
  const size_t bound = half > 2 ? half - 2 : 0;
  for (size_t i = 0; i < bound; ++i) {
    // The first zero unit ends the name.
    if (GetUnit(bytes + 4 + 2 * i) != 0) continue;
    result.fileName.reserve(i);
    for (size_t j = 0; j < i; ++j) result.fileName.push_back(GetUnit(bytes + 4 + 2 * j));
    result.dataOffset = 6 + 2 * i;
    result.dataLength = f - 2 * i - 6;
    result.kind = ParsedContainer::FileSecret;
    return result;
  }
  return result;
}

namespace {

bool AnsiIsWindows1251() {
  // Best fit applies only when the code page is windows-1251 under either of these spellings,
  // compared without regard to case.
  return ::strcasecmp(AnsiCodePage, "WINDOWS-1251") == 0 || ::strcasecmp(AnsiCodePage, "CP1251") == 0;
}

// Calls take(byte or nullopt) for each character of text; a surrogate pair is one character.
template <typename Take>
void ForEachAnsiChar(const Text& text, AnsiFallback fallback, Take take) {
  // Built once per call, so each call throws when the system has no converter.
  Converter converter;
  const bool bestFit = fallback == AnsiFallback::BestFit && AnsiIsWindows1251();
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // A high and a low surrogate combine into one code point: D83D DE00 gives 0x10000 + 0xF400 +
      // 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A lone surrogate never reaches the converter or the best-fit table.
      take(std::nullopt);
      continue;
    }
    std::optional<char> byte = converter.Convert(cp);
    // Best fit is consulted only after the exact conversion fails.
    if (!byte && bestFit) {
      if (const auto fit = BestFit1251(cp)) byte = static_cast<char>(*fit);
    }
    take(byte);
  }
}

}  // namespace

std::string PasswordToAnsi(const Text& password, AnsiFallback fallback) {
  std::string out;
  out.reserve(password.size());
  // One byte per character, so a surrogate pair yields a single byte.
  ForEachAnsiChar(password, fallback, [&out](std::optional<char> byte) { out.push_back(byte.value_or('?')); });
  return out;
}

bool PasswordFitsAnsi(const Text& password) {
  bool fits = true;
  // Once a character has no byte, fits stays false for the rest of the text.
  ForEachAnsiChar(password, AnsiFallback::BestFit, [&fits](std::optional<char> byte) { fits = fits && byte; });
  return fits;
}

void KeyFromPassword(KeyFile& keys, Cryptor& cryptor, const Text& password, AnsiFallback fallback) {
  const std::string p = password.empty() ? NoPasswordPhrase : PasswordToAnsi(password, fallback);
  // Each ring takes four bytes of the repeated password.
  const size_t needed = 4 * static_cast<size_t>(keys.RingCount);
  std::string k;
  if (p.empty()) {
    k.assign(needed, '\0');  // only when NoPasswordPhrase is set empty
  } else {
    // The password repeats until it is longer than needed; with a 3-byte p and 2 rings (8 bytes
    // needed), k grows 3, 6, 9.
    do k += p;
    while (k.size() <= needed);
  }
  std::vector<uint32_t> positions(keys.RingCount);
  for (size_t i = 0; i < positions.size(); ++i)
    positions[i] = GetU32(reinterpret_cast<const uint8_t*>(k.data()) + 4 * i);
  // This replaces the random positions set by Load, so the same password always starts the same
  // key stream; SetPositions reads RingCount values, which is why the keys must be loaded first.
  keys.SetPositions(positions.data());
  cryptor.Bind(keys);
}

}  // namespace quarnel
