// Number texts, path parts and file sizes on UTF-16 text, as the dialogs and commands show them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarnel {

using Text = std::u16string;

// Plain decimal, a leading '-' for negative values.
Text IntToText(int32_t value);
// Plain decimal of a 64-bit value.
Text Int64ToText(int64_t value);
// Decimal with digit groups of three separated by one space: 1234567 -> "1 234 567".
Text GroupedNumberText(int64_t value);
// The part after the last '\' or '/'; the whole path when there is none.
Text PathFileName(const Text& path);
// The part from the last '.' to the end (separators are not looked at); empty when there is no dot.
Text PathExtension(const Text& path);
// name unchanged when it already ends with extension (letter case ignored), else name + extension.
Text WithExtension(const Text& name, const Text& extension);
// Size of the file in bytes; 0 when there is no such file.
int64_t FileSizeOf(const Text& path);
// Up to count characters from the 1-based position start; empty when start is past the end or count < 1.
Text SubText(const Text& text, int64_t start, int64_t count);

// The program's texts separate lines with CR LF; terminals, pipes and text boxes with LF. These two cross over:
// every LF that does not follow a CR becomes CR LF; nothing else changes.
Text WithCrLf(const Text& text);
// Every CR LF becomes LF; nothing else changes (a lone CR stays).
Text WithLf(const Text& text);

// Lower case of the letters of the Latin, Latin-1 and Cyrillic ranges; other code units unchanged.
Text LowerCase(const Text& text);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string ToUtf8(const Text& text);
// UTF-8 to UTF-16; invalid sequences become U+FFFD.
Text FromUtf8(std::string_view utf8);
// UTF-8 to UTF-16; nullopt when utf8 is not valid UTF-8 (nothing is replaced).
std::optional<Text> FromUtf8Strict(std::string_view utf8);
// A file name's bytes as text without loss: valid UTF-8 decoded, every other byte b kept as the lone
// surrogate U+DC00 + b, which no valid text contains. PathBytes gives the same bytes back.
Text PathFromBytes(std::string_view bytes);
// The bytes a path names on the file system: UTF-8, with the kept bytes of PathFromBytes restored.
std::string PathBytes(const Text& path);
// True when path holds bytes PathFromBytes could not decode.
bool HasUndecodedBytes(const Text& path);
// True when a regular file (or a link to one) exists at path.
bool FileExists(const Text& path);

}  // namespace quarnel
