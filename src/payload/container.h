// The secret container: a little-endian length, then "TEXT:" and a UTF-16 text, or a UTF-16 file name and
// the file's bytes; and the keying of the cipher from the user's password.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "payload/cryptor.h"
#include "payload/key_file.h"
#include "platform/text.h"

namespace quarnel {

// Bytes of the container for text: 0 for an empty text, else 2n + 11 (n code units);
// UINT32_MAX when the text is too long for a 32-bit length field.
uint32_t TextContainerSize(const Text& text);
// Bytes of the container for a file of fileSize bytes: s + 2m + 6, m = code units of PathFileName(fileName);
// UINT64_MAX on overflow.
uint64_t FileContainerSize(uint64_t fileSize, const Text& fileName);

// The text container; empty when the text is empty or its container would not fit a 32-bit length.
std::vector<uint8_t> BuildTextContainer(const Text& text);
// The file container; storedName is reduced to PathFileName here, so a full path may be passed.
// Empty when the container would not fit a 32-bit length.
std::vector<uint8_t> BuildFileContainer(const Text& storedName, const uint8_t* data, size_t size);

struct ParsedContainer {
  enum Kind { Rejected, TextSecret, FileSecret } kind = Rejected;
  Text text;              // TextSecret: the hidden text
  Text fileName;          // FileSecret: the stored name, as stored (the caller reduces it for proposing)
  size_t dataOffset = 0;  // FileSecret: where the file's bytes begin in the buffer
  size_t dataLength = 0;  // FileSecret: how many bytes the file has
  uint32_t length = 0;    // the length field f, when there was one
};

// Reads deciphered bytes [0, capacity) as a container. Rejected when capacity < 4, when f > capacity, for a
// text container with f < 11, and for a file container without a name terminator before unit f/2 - 2.
// Never reads outside [0, capacity).
ParsedContainer ParseContainer(const uint8_t* bytes, size_t capacity);

// What becomes of a character the ANSI code page lacks.
enum class AnsiFallback {
  BestFit,       // Windows' best-fit letter where windows-1251 has one (é -> e), else '?'
  QuestionMark,  // always '?', as this program did before it knew the best-fit letters
};

// password as 8-bit text in AnsiCodePage, one byte per character; a character the code page lacks (and an
// unpaired surrogate) becomes what fallback says. Throws std::runtime_error when the system has no
// converter for AnsiCodePage.
std::string PasswordToAnsi(const Text& password, AnsiFallback fallback = AnsiFallback::BestFit);
// True when every character of password has its own byte in AnsiCodePage, itself or by best fit, so no
// two such passwords of the same length key alike by accident. Throws like PasswordToAnsi.
bool PasswordFitsAnsi(const Text& password);

// Sets keys' positions from password (empty: NoPasswordPhrase) and binds cryptor to keys; keys must be loaded.
// Throws like PasswordToAnsi.
void KeyFromPassword(KeyFile& keys, Cryptor& cryptor, const Text& password,
                     AnsiFallback fallback = AnsiFallback::BestFit);

}  // namespace quarnel
