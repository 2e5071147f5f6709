// The picture readers' and the file layer's errors reach the user as Russian sentences; the library's
// or the system's own text may follow only in parentheses.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "picture/codec.h"
#include "picture/error_text.h"
#include "platform/file_io.h"
#include "platform/system_error.h"

namespace quarnel {
namespace {

// What the text says outside parentheses, with the format names taken out, holds no Latin letter.
bool RussianOutsideParentheses(const std::string& text) {
  // Keeps only characters at depth zero. '(' raises the depth before the check and ')' lowers it
  // after, so both brackets are dropped too: "a (b) c" keeps "a  c".
  std::string outside;
  int depth = 0;
  for (char c : text) {
    if (c == '(') ++depth;
    if (depth == 0) outside += c;
    // The depth guard keeps a stray ')' at depth zero in the text and stops the depth going
    // negative.
    if (c == ')' && depth > 0) --depth;
  }
  // Format names and double-quoted text such as file names may be Latin, so they are removed
  // before the letter search.
  outside = std::regex_replace(outside, std::regex("JPEG|PNG|GIF|BMP|\"[^\"]*\""), "");
  return !std::regex_search(outside, std::regex("[A-Za-z]"));
}

// Writes the bytes to a temporary file, loads it, and returns the exception's text. The file is
// removed whether or not the load throws.
std::string ReadError(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = testing::TempDir() + name;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    // An empty vector still creates the file, with zero length, as the empty.jpg case needs.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  Bitmap picture;
  try {
    LoadPictureFile(picture, FromUtf8(path));
  } catch (const std::exception& e) {
    std::remove(path.c_str());
    return e.what();
  }
  std::remove(path.c_str());
  // This text fails every case's prefix check, so a load that wrongly succeeds is reported.
  return "(no error)";
}

TEST(ErrorTextTest, DamagedPicturesAreDescribedInRussian) {
  const std::vector<uint8_t> soiEoi = {0xFF, 0xD8, 0xFF, 0xD9};
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* starts;
  } cases[] = {
      {"notes.jpg",
       {'n', 'o', 't', 'e', 's'},
       "Не удалось прочитать JPEG: файл не является изображением JPEG (Not a JPEG file: starts with 0x6e 0x6f)"},
      {"empty.jpg", {}, "Не удалось прочитать JPEG: файл пуст"},
      {"noimage.jpg", soiEoi, "Не удалось прочитать JPEG: в файле JPEG нет изображения (JPEG datastream"},
      {"cut.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1}, "Не удалось прочитать JPEG: "},
      {"cut.png",
       {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13},
       "Не удалось прочитать PNG: файл PNG обрывается раньше времени"},
      {"notes.gif", {'n', 'o', 't', 'e', 's', ' ', 'h', 'e', 'r', 'e'}, "Не удалось прочитать GIF: "},
      {"cut.gif", {'G', 'I', 'F', '8', '9', 'a', 1}, "Не удалось прочитать GIF: "},
  };
  for (const auto& c : cases) {
    const std::string message = ReadError(c.name, c.bytes);
    // rfind with position 0 finds only a match at the start, so this checks a prefix.
    EXPECT_EQ(message.rfind(c.starts, 0), 0u) << c.name << ": " << message;
    EXPECT_TRUE(RussianOutsideParentheses(message)) << c.name << ": " << message;
  }
}

TEST(ErrorTextTest, SystemErrorsAreRussianWithTheSystemsTextAfter) {
  // 12345 is not one of the listed codes, but its text must still be wrapped the same way.
  for (int err : {ENOENT, EACCES, EPERM, EISDIR, ENOTDIR, ENOSPC, EROFS, EFBIG, EEXIST, EIO, 12345}) {
    const std::string text = SystemErrorText(err);
    EXPECT_TRUE(RussianOutsideParentheses(text)) << text;
    EXPECT_NE(text.find(std::string("(") + std::strerror(err) + ")"), std::string::npos) << text;
  }
  EXPECT_EQ(SystemErrorText(EACCES).rfind("нет доступа (", 0), 0u);
  try {
    // The missing file's name is Cyrillic, so the path also goes through FromUtf8.
    ReadWholeFile(FromUtf8(testing::TempDir() + "нет такого файла.bin"), 1024);
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find(": файл или папка не найдены ("), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace quarnel
