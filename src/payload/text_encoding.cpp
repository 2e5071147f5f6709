/*
 * Converts between Text, held as UTF-16 code units, and the byte forms the secret viewer saves and
 * text files arrive in. EncodeText dispatches on TextEncoding: ANSI through PasswordToAnsi, ASCII
 * one byte per character, UTF-16 in either byte order and UTF-8 each behind its mark, and UTF-7
 * through the hand-written ToUtf7. DecodeTextFile goes the other way: it picks UTF-16 only on a
 * byte-order mark, otherwise demands strict UTF-8, and refuses any text holding a NUL.
 * TextEncodingByName maps the lowercase command-line names onto the same enumeration.
 */
#include "payload/text_encoding.h"

#include "payload/container.h"

namespace quarnel {

namespace {

// One character: a surrogate pair counts as one and becomes one substitute.
size_t CharLength(const Text& text, size_t i) {
  const char16_t c = text[i];
  // Example: the pair D83D DE00 gives 2, so EncodeText's ASCII case writes a single '?' for both
  // units; a lone D83D gives 1.
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) return 2;
  return 1;
}

}  // namespace

// The same conversion passwords go through, with PasswordToAnsi's default fallback.
std::string ToAnsi(const Text& text) { return PasswordToAnsi(text); }

std::string ToUtf7(const Text& text) {
  // The standard base64 alphabet; shifted runs use it without '=' padding.
  static const char* const kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Characters written as themselves: RFC 2152's direct set plus the optional set, except '\' and '~',
  // and space, tab, CR and LF.
  auto direct = [](char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) return true;
    switch (c) {
      case u'\'':
      case u'(':
      case u')':
      case u',':
      case u'-':
      case u'.':
      case u'/':
      case u':':
      case u'?':
      case u' ':
      case u'\t':
      case u'\r':
      case u'\n':
      case u'!':
      case u'"':
      case u'#':
      case u'$':
      case u'%':
      case u'&':
      case u'*':
      case u';':
      case u'<':
      case u'=':
      case u'>':
      case u'@':
      case u'[':
      case u']':
      case u'^':
      case u'_':
      case u'`':
      case u'{':
      case u'|':
      case u'}':
        return true;
      default:
        return false;
    }
  };
  auto isBase64 = [](char16_t c) {
    // '-' counts as well: written right after a run, it would be read as the run's terminator, so
    // a '-' is added before it.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'/' ||
        c == u'-';
  };
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c == u'+') {
      // '+' opens a shifted run, so a literal '+' is written as "+-".
      out += "+-";
      ++i;
    } else if (direct(c)) {
      out.push_back(static_cast<char>(c));
      ++i;
    } else {
      out.push_back('+');
      uint32_t bits = 0;
      int count = 0;
      // One run takes every consecutive unit that is neither direct nor '+', surrogate halves
      // included.
      while (i < text.size() && !direct(text[i]) && text[i] != u'+') {
        // Only the low count bits matter; older bits shift out past 32 harmlessly, since count
        // never exceeds 21 (at most 5 left over plus 16).
        bits = (bits << 16) | text[i++];
        count += 16;
        while (count >= 6) {
          count -= 6;
          out.push_back(kBase64[(bits >> count) & 0x3F]);
        }
      }
      // Leftover bits are zero-padded to a sextet. Trace for é (00E9): 16 bits give 'A' and 'O',
      // the last 4 bits 1001 become 100100 = 'k', and at the end of the text '-' follows: "+AOk-".
      if (count > 0) out.push_back(kBase64[(bits << (6 - count)) & 0x3F]);
      // The '-' ends the run explicitly when the next character could be read as base64.
      if (i >= text.size() || isBase64(text[i])) out.push_back('-');
    }
  }
  return out;
}

std::vector<uint8_t> EncodeText(const Text& text, TextEncoding encoding) {
  std::vector<uint8_t> out;
  switch (encoding) {
    case TextEncoding::Ansi: {
      const std::string s = ToAnsi(text);
      out.assign(s.begin(), s.end());
      break;
    }
    case TextEncoding::Ascii:
      for (size_t i = 0; i < text.size(); i += CharLength(text, i))
        out.push_back(text[i] < 0x80 ? static_cast<uint8_t>(text[i]) : '?');
      break;
    case TextEncoding::Utf16Le:
      // FF FE is the little-endian mark; units are copied as they are, lone surrogates included.
      out = {0xFF, 0xFE};
      for (const char16_t c : text) out.push_back(c & 0xFF), out.push_back(c >> 8);
      break;
    case TextEncoding::Utf16Be:
      out = {0xFE, 0xFF};
      for (const char16_t c : text) out.push_back(c >> 8), out.push_back(c & 0xFF);
      break;
    case TextEncoding::Utf8: {
      // EF BB BF, the UTF-8 mark, goes before ToUtf8's bytes.
      out = {0xEF, 0xBB, 0xBF};
      const std::string s = ToUtf8(text);
      out.insert(out.end(), s.begin(), s.end());
      break;
    }
    case TextEncoding::Utf7: {
      const std::string s = ToUtf7(text);
      out.assign(s.begin(), s.end());
      break;
    }
  }
  return out;
}

namespace {

Text Utf16Units(const uint8_t* p, size_t size, bool bigEndian, bool& whole) {
  Text text;
  // With an odd count, the final byte is dropped by the loop and recorded by clearing whole.
  whole = size % 2 == 0;
  for (size_t i = 0; i + 1 < size; i += 2) {
    text.push_back(static_cast<char16_t>(bigEndian ? (p[i] << 8 | p[i + 1]) : (p[i] | p[i + 1] << 8)));
  }
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A valid pair skips its low half; any other surrogate unit clears whole but stays in the
    // text.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      whole = false;
    }
  }
  return text;
}

}  // namespace

Text DecodeTextFile(const std::vector<uint8_t>& bytes, Text& text) {
  const uint8_t* p = bytes.data();
  const size_t n = bytes.size();
  // Only a mark selects UTF-16; mark-less UTF-16 of Latin letters is valid UTF-8 full of NULs and
  // is refused by the NUL check below.
  const bool le = n >= 2 && p[0] == 0xFF && p[1] == 0xFE;
  const bool be = n >= 2 && p[0] == 0xFE && p[1] == 0xFF;
  if (le || be) {
    bool whole = true;
    // n >= 2 holds here, so n - 2 cannot wrap.
    text = Utf16Units(p + 2, n - 2, be, whole);
    if (!whole) return u"Текст в файле повреждён: в UTF-16 нечётное число байтов или непарный суррогат.";
  } else {
    const size_t skip = n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF ? 3 : 0;
    const std::string_view utf8(reinterpret_cast<const char*>(p) + skip, n - skip);
    // Strict decoding: invalid UTF-8 is refused outright.
    const std::optional<Text> decoded = FromUtf8Strict(utf8);
    if (!decoded) {
      return u"Текст в файле не в кодировке UTF-8. Сохраните его в UTF-8 или в UTF-16 с меткой порядка "
             u"байтов (iconv -f ИСХОДНАЯ -t UTF-8).";
    }
    text = *decoded;
  }
  // On the UTF-16 damage path and here, text is already filled when a message is returned, so
  // success must be judged by the empty return alone.
  if (text.find(u'\0') != Text::npos) {
    return u"В тексте есть нулевой символ: на нём спрятанный текст оборвался бы. Это двоичный файл? "
           u"Спрячьте его с --file.";
  }
  return Text();
}

std::optional<TextEncoding> TextEncodingByName(std::string_view name) {
  // Case-sensitive: "UTF8" gives nullopt.
  if (name == "ansi") return TextEncoding::Ansi;
  if (name == "ascii") return TextEncoding::Ascii;
  if (name == "utf16le") return TextEncoding::Utf16Le;
  if (name == "utf16be") return TextEncoding::Utf16Be;
  if (name == "utf8") return TextEncoding::Utf8;
  if (name == "utf7") return TextEncoding::Utf7;
  return std::nullopt;
}

}  // namespace quarnel
