/*
 * Helpers for UTF-16 `Text`: decimal and digit-grouped numbers, path name and extension splitting,
 * lower-casing for ASCII, Latin-1 and basic Cyrillic, 1-based substrings, and conversion to and
 * from UTF-8. The file queries convert the path to UTF-8 with `ToUtf8` and pass it to `stat`, so
 * paths outside the BMP survive as surrogate pairs.
 */
#include "picture/text.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace quarnel {

namespace {

// Widens byte by byte, so it is only correct for ASCII input such as snprintf's digits.
Text Ascii(const char* s) {
  Text t;
  for (; *s; ++s) t.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
  return t;
}

bool IsSpace(char16_t c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); }

}  // namespace

// 16 bytes holds "-2147483648" and its terminator.
Text IntToText(int32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%i", value);
  return Ascii(buf);
}

Text Int64ToText(int64_t value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lli", static_cast<long long>(value));
  return Ascii(buf);
}

// Walks the digits from the end, putting a space before every third; 1234567 gives "1 234 567",
// and 123456 gives " 123 456" whose leading space the trim removes.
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
  size_t first = 0;
  while (first < result.size() && IsSpace(result[first])) ++first;
  size_t last = result.size();
  while (last > first && IsSpace(result[last - 1])) --last;
  return result.substr(first, last - first);
}

// Both separators count; with none the whole path is returned.
Text PathFileName(const Text& path) {
  const size_t p = path.find_last_of(u"\\/");
  return p == Text::npos ? path : path.substr(p + 1);
}

// The result includes the dot and is empty when the path has none.
Text PathExtension(const Text& path) {
  const size_t p = path.rfind(u'.');
  return p == Text::npos ? Text() : path.substr(p);
}

Text LowerCase(const Text& text) {
  Text out = text;
  for (char16_t& c : out) {
    // Shifts A–Z, Latin-1 À–Þ except × (0xD7), and Cyrillic А–Я by 0x20; Ѐ–Џ (0x400–0x40F) move by
    // 0x50 to ѐ–џ, and every other character stays.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x410 && c <= 0x42F)) {
      c = static_cast<char16_t>(c + 0x20);
    } else if (c >= 0x400 && c <= 0x40F) {
      c = static_cast<char16_t>(c + 0x50);
    }
  }
  return out;
}

// Only the tail is lower-cased, so `extension` must be given in lower case; "Photo.PNG" with
// ".png" takes start 9-4+1 = 6, tail ".PNG", and is returned unchanged, while "photo" becomes
// "photo.png".
Text WithExtension(const Text& name, const Text& extension) {
  const int64_t m = static_cast<int64_t>(extension.size());
  const Text tail = SubText(name, static_cast<int64_t>(name.size()) - m + 1, m);
  if (LowerCase(tail) == extension) return name;
  return name + extension;
}

// Returns 0 for an empty path, a failed stat, or a directory.
int64_t FileSizeOf(const Text& path) {
  struct stat st {};
  int64_t size = 0;
  const std::string p = ToUtf8(path);
  if (!p.empty() && ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) size = st.st_size;
  return size;
}

bool FileExists(const Text& path) {
  struct stat st {};
  const std::string p = ToUtf8(path);
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// `start` is 1-based; below 1 it is raised to 1 without shortening `count`, so ("abc", -1, 2)
// gives "ab", and a count past the end is cut to the end.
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
    // A high surrogate followed by a low one is joined: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600, written as four bytes; a lone surrogate becomes U+FFFD.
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

Text FromUtf8(std::string_view s) {
  Text out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    uint32_t min = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07, min = 0x10000;
    } else {
      len = 0;
    }
    // Any bad sequence (bad lead byte, truncation, a non-continuation byte, an overlong form, a
    // value above 0x10FFFF, or a surrogate) yields U+FFFD and consumes one byte; e.g. C0 80 fails
    // the 0x80 minimum and gives two U+FFFD.
    bool ok = len > 0 && i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (len > 1 && ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      cp = 0xFFFD;
      len = 1;
    }
    // Code points above the BMP are split back into a high and low surrogate.
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

}  // namespace quarnel
