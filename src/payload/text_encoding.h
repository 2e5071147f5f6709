// Saving a text in one of the six encodings the secret viewer offers, with that encoding's byte-order mark.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace quarnel {

// In the order of the save dialog's list: "ANSI", "ASCII", "Unicode", "Big Endian Unicode", "UTF-8", "UTF-7".
enum class TextEncoding : int { Ansi = 0, Ascii = 1, Utf16Le = 2, Utf16Be = 3, Utf8 = 4, Utf7 = 5 };

// The mark (if any) followed by the text in that encoding; characters ANSI (even by best fit) or ASCII cannot
// hold become '?'.
std::vector<uint8_t> EncodeText(const Text& text, TextEncoding encoding);
// The text in the settings' ANSI code page, one byte per character, Windows' best-fit letter or
// '?' for what it cannot hold.
std::string ToAnsi(const Text& text);
// The text in UTF-7 (RFC 2152), without a mark.
std::string ToUtf7(const Text& text);
// A text file's bytes as text: UTF-8 with or without a byte-order mark, or UTF-16 (either byte order) with
// one. Returns the message that says why when the bytes are none of these or hold a NUL, which would end
// the hidden text early; an empty text otherwise, with the text in text.
Text DecodeTextFile(const std::vector<uint8_t>& bytes, Text& text);
// Encoding by its command-line name: ansi, ascii, utf16le, utf16be, utf8, utf7.
std::optional<TextEncoding> TextEncodingByName(std::string_view name);

}  // namespace quarnel
