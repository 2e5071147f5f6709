/*
 * Checks EncodeText against fixed byte sequences for each save encoding, and the ToAnsi and ToUtf7
 * helpers, using the same short Cyrillic word throughout. It covers what happens to characters an
 * encoding cannot hold, how line breaks pass through, and how UTF-7 treats plain, shifted and
 * empty input.
 */
#include "payload/text_encoding.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

using Bytes = std::vector<uint8_t>;

// Lets expected bytes be written as a list of int literals; each value is cast to uint8_t and kept
// in order.
Bytes B(std::initializer_list<int> v) {
  Bytes out;
  for (int x : v) out.push_back(static_cast<uint8_t>(x));
  return out;
}

TEST(TextEncoding, PrivetInEverySaveEncoding) {
  const Text privet = u"Привет";
  // The UTF-8 result is a three-byte prefix followed by the plain UTF-8 bytes. Six letters at two
  // bytes each plus the three-byte prefix gives the 15 checked below.
  Bytes utf8 = B({0xEF, 0xBB, 0xBF});
  const std::string raw = "Привет";
  utf8.insert(utf8.end(), raw.begin(), raw.end());
  EXPECT_EQ(EncodeText(privet, TextEncoding::Utf8), utf8);
  EXPECT_EQ(utf8.size(), 15u);
  // Both UTF-16 forms carry a two-byte prefix and then two bytes per letter, 14 bytes in all; only
  // the byte order differs between them.
  EXPECT_EQ(EncodeText(privet, TextEncoding::Utf16Le),
            B({0xFF, 0xFE, 0x1F, 0x04, 0x40, 0x04, 0x38, 0x04, 0x32, 0x04, 0x35, 0x04, 0x42, 0x04}));
  EXPECT_EQ(EncodeText(privet, TextEncoding::Utf16Be),
            B({0xFE, 0xFF, 0x04, 0x1F, 0x04, 0x40, 0x04, 0x38, 0x04, 0x32, 0x04, 0x35, 0x04, 0x42}));
  EXPECT_EQ(EncodeText(privet, TextEncoding::Ansi), B({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}));
  // ASCII cannot hold any of the letters, so each becomes a single '?' and the length stays at
  // six.
  EXPECT_EQ(EncodeText(privet, TextEncoding::Ascii), B({'?', '?', '?', '?', '?', '?'}));
  const std::string utf7 = "+BB8EQAQ4BDIENQRC-";
  EXPECT_EQ(EncodeText(privet, TextEncoding::Utf7), Bytes(utf7.begin(), utf7.end()));
}

TEST(TextEncoding, SubstitutesWhatAnsiCannotHoldAndKeepsLineBreaks) {
  // A character outside the plane (two code units) is one substitute; CR LF stays as the text holds it.
  const Text t = u"a\r\nЖ😀€";
  // ANSI maps the Cyrillic letter and the euro sign to one byte each, while ASCII replaces both;
  // the emoji takes two code units in the text but yields only one '?'.
  EXPECT_EQ(EncodeText(t, TextEncoding::Ansi), B({'a', '\r', '\n', 0xC6, '?', 0x88}));
  EXPECT_EQ(EncodeText(t, TextEncoding::Ascii), B({'a', '\r', '\n', '?', '?', '?'}));
  EXPECT_EQ(ToAnsi(u"Ё"), "\xA8");
}

TEST(TextEncoding, Utf7Rules) {
  struct Case {
    const char16_t* text;
    const char* utf7;
  } cases[] = {
      {u"Hi Mom -☺-!", "Hi Mom -+Jjo--!"},
      {u"A≢Α.", "A+ImIDkQ."},
      {u"1 + 1", "1 +- 1"},
      {u"日本語", "+ZeVnLIqe-"},
      {u"", ""},
  };
  // The expected string is streamed on failure to show which case broke; the empty case checks
  // that empty input yields empty output.
  for (const auto& c : cases) EXPECT_EQ(ToUtf7(c.text), c.utf7) << c.utf7;
}

}  // namespace
}  // namespace quarnel
