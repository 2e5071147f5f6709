/*
 * Converts between UTF-16 Text and numbers, UTF-8 and file-system bytes, and splits or checks
 * paths. The UTF-8 decoder is a single loop (Decode over DecodeSequence and PushCodePoint), and a
 * callback decides per invalid byte whether to substitute U+FFFD, keep the byte as a lone
 * surrogate, or stop. PathFromBytes and PathBytes form a round trip: bytes that are not valid
 * UTF-8 become U+DC80..U+DCFF and are written back as the same bytes, so file names survive
 * display and reopening unchanged.
 */
#include "platform/text.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace quarnel {

namespace {

// Widens each byte to one code unit; only used on snprintf output, which is ASCII digits and '-'.
Text Ascii(const char* s) {
  Text t;
  for (; *s; ++s) t.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
  return t;
}

bool IsSpace(char16_t c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); }

}  // namespace

Text IntToText(int32_t value) {
  char buf[16];
  // 16 bytes hold the longest 32-bit value, "-2147483648" (11 characters) plus the terminator.
  std::snprintf(buf, sizeof buf, "%i", value);
  return Ascii(buf);
}

Text Int64ToText(int64_t value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lli", static_cast<long long>(value));
  return Ascii(buf);
}

// Builds the result from the last digit backwards, putting a space in front after every third
// digit. For 1234567 the steps are "567", " 567", "234 567", " 234 567", "1 234 567".
Text GroupedNumberText(int64_t value) {
  const Text t = Int64ToText(value);
  Text result;
  int count = 0;
  for (auto it = t.rbegin(); it != t.rend(); ++it) {
    result.insert(result.begin(), *it);
    if (++count == 3) {
      result.insert(result.begin(), u' ');
      count = 0;
    }
  }
  // Trimming removes the space inserted in front when the digit count is a multiple of three, e.g.
  // 123456 gives " 123 456" before this step.
  size_t first = 0;
  while (first < result.size() && IsSpace(result[first])) ++first;
  size_t last = result.size();
  while (last > first && IsSpace(result[last - 1])) --last;
  return result.substr(first, last - first);
}

Text PathFileName(const Text& path) {
  const size_t p = path.find_last_of(u"\\/");
  return p == Text::npos ? path : path.substr(p + 1);
}

Text PathExtension(const Text& path) {
  const size_t p = path.rfind(u'.');
  return p == Text::npos ? Text() : path.substr(p);
}

// The check looks at the input, not the output, so an existing CR LF is never doubled; the reserve
// leaves room for one added CR per 16 units.
Text WithCrLf(const Text& text) {
  Text out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) out.push_back(u'\r');
    out.push_back(text[i]);
  }
  return out;
}

Text WithLf(const Text& text) {
  Text out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR that is directly followed by LF is dropped, so the LF that follows is then copied
    // as usual.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

Text LowerCase(const Text& text) {
  Text out = text;
  for (char16_t& c : out) {
    // Shifts A-Z, U+00C0..U+00DE except U+00D7 (the multiplication sign, which has no lower case)
    // and U+0410..U+042F by 0x20. U+0400..U+040F map to U+0450..U+045F. Other code units,
    // including surrogates, pass through untouched.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x410 && c <= 0x42F)) {
      c = static_cast<char16_t>(c + 0x20);
    } else if (c >= 0x400 && c <= 0x40F) {
      c = static_cast<char16_t>(c + 0x50);
    }
  }
  return out;
}

// Compares the last extension.size() units of name, lower-cased, with extension as given, so only
// the name's case is ignored. For "photo.JPG" and ".jpg", SubText(name, 6, 4) is ".JPG", which
// matches, so the name comes back unchanged.
Text WithExtension(const Text& name, const Text& extension) {
  const int64_t m = static_cast<int64_t>(extension.size());
  const Text tail = SubText(name, static_cast<int64_t>(name.size()) - m + 1, m);
  if (LowerCase(tail) == extension) return name;
  return name + extension;
}

int64_t FileSizeOf(const Text& path) {
  struct stat st {};
  int64_t size = 0;
  const std::string p = PathBytes(path);
  // The size stays 0 when the path has no bytes, stat fails or the path is a folder; stat follows
  // symbolic links.
  if (!p.empty() && ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) size = st.st_size;
  return size;
}

bool FileExists(const Text& path) {
  struct stat st {};
  const std::string p = PathBytes(path);
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Positions are 1-based. A start below 1 is moved to 1 without shortening count, so start 0 with
// count 2 on "abcdef" gives "ab". Start 5 with count 10 gives min(10, 2) = 2 units, "ef".
Text SubText(const Text& text, int64_t start, int64_t count) {
  const int64_t length = static_cast<int64_t>(text.size());
  if (start > length || count < 1) return Text();
  if (start < 1) start = 1;
  const int64_t n = std::min(count, length - start + 1);
  return text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(n));
}

std::string ToUtf8(const Text& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    // A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600, which is written as four bytes.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

namespace {

// One UTF-8 sequence at s[i]: its code point and length, or false when the bytes there are no valid one.
bool DecodeSequence(std::string_view s, size_t i, uint32_t& cp, size_t& len) {
  // len is set before any check, and a failed decode leaves it as it is, so Decode resets it to 1
  // itself.
  const unsigned char c = static_cast<unsigned char>(s[i]);
  uint32_t min = 0;
  len = 1;
  if (c < 0x80) {
    cp = c;
    return true;
  } else if ((c & 0xE0) == 0xC0) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return false;
  }
  // A truncated sequence at the end of the input fails here before any continuation byte is read
  // past s.size().
  if (i + len > s.size()) return false;
  for (size_t k = 1; k < len; ++k) {
    const unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (d & 0x3F);
  }
  // The minimum rejects overlong forms (C0 80 would give 0 < 0x80); values above U+10FFFF and
  // encoded surrogates are rejected as well.
  return cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// Splits a supplementary code point into a surrogate pair: 0x1F600 gives D83D and DE00.
void PushCodePoint(Text& out, uint32_t cp) {
  if (cp >= 0x10000) {
    out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// Decodes s; an invalid byte becomes substitute(byte), or ends the decoding when substitute is null.
template <typename Substitute>
bool Decode(std::string_view s, Text& out, Substitute substitute) {
  // Each byte yields at most one code unit (a four-byte sequence yields two), so the reserve is
  // always enough.
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    uint32_t cp = 0;
    size_t len = 1;
    if (!DecodeSequence(s, i, cp, len)) {
      // The callback sets cp for the bad byte; exactly one byte is then consumed, so a truncated
      // E2 82 becomes two substitutes.
      if (!substitute(static_cast<unsigned char>(s[i]), cp)) return false;
      len = 1;
    }
    PushCodePoint(out, cp);
    i += len;
  }
  return true;
}

bool IsKeptByte(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

}  // namespace

Text FromUtf8(std::string_view s) {
  Text out;
  // Never stops: every invalid byte becomes U+FFFD on its own.
  Decode(s, out, [](unsigned char, uint32_t& cp) { return cp = 0xFFFD, true; });
  return out;
}

std::optional<Text> FromUtf8Strict(std::string_view s) {
  Text out;
  // Partial output is thrown away; the first invalid byte makes the whole result nullopt.
  if (!Decode(s, out, [](unsigned char, uint32_t&) { return false; })) return std::nullopt;
  return out;
}

Text PathFromBytes(std::string_view bytes) {
  Text out;
  // Bytes below 0x80 are always valid UTF-8, so only 0x80..0xFF are ever kept this way.
  Decode(bytes, out, [](unsigned char b, uint32_t& cp) { return cp = 0xDC00 + b, true; });
  return out;
}

std::string PathBytes(const Text& path) {
  // Text with no kept bytes is plain UTF-8, so the fast path skips the run splitting below.
  if (!HasUndecodedBytes(path)) return ToUtf8(path);
  std::string out;
  size_t begin = 0;
  // Running i up to size() makes the last pass flush the final run. Each run of ordinary text is
  // encoded by ToUtf8, and each kept unit is written back as its raw byte, e.g. "a", U+DCE9, "b"
  // gives 'a', 0xE9, 'b'.
  for (size_t i = 0; i <= path.size(); ++i) {
    const bool kept =
        i < path.size() && IsKeptByte(path[i]) && (i == 0 || path[i - 1] < 0xD800 || path[i - 1] > 0xDBFF);
    if (i < path.size() && !kept) continue;
    out += ToUtf8(path.substr(begin, i - begin));
    if (kept) out.push_back(static_cast<char>(path[i] - 0xDC00));
    begin = i + 1;
  }
  return out;
}

bool HasUndecodedBytes(const Text& path) {
  for (size_t i = 0; i < path.size(); ++i) {
    // Uses the same test as PathBytes, so the two agree on which units are kept bytes.
    if (IsKeptByte(path[i]) && (i == 0 || path[i - 1] < 0xD800 || path[i - 1] > 0xDBFF)) return true;
  }
  return false;
}

}  // namespace quarnel
