/*
 * Tests the text helpers: decimal and space-grouped number formatting, splitting a path into its
 * name and extension with either slash, adding an extension, bounded substrings, conversion
 * between CR LF and LF, file sizes beyond 32 bits, UTF-8 round trips and lower-casing that
 * includes Cyrillic. Every check is a direct call with a fixed input and expected output.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace quarnel {
namespace {

TEST(NumberText, PlainAndGrouped) {
  EXPECT_EQ(IntToText(0), u"0");
  // The smallest int is written as -2147483647 - 1 because the literal 2147483648 does not fit in
  // an int.
  EXPECT_EQ(IntToText(-2147483647 - 1), u"-2147483648");
  EXPECT_EQ(Int64ToText(4294967296LL), u"4294967296");
  struct Case {
    int64_t value;
    const char16_t* text;
  } cases[] = {{0, u"0"},
               {12, u"12"},
               {999, u"999"},
               {1000, u"1 000"},
               {123456, u"123 456"},
               {1234567, u"1 234 567"},
               {2073600, u"2 073 600"},
               {4294967296LL, u"4 294 967 296"}};
  // Digits are grouped in threes from the right with a space between groups: 999 stays as it is,
  // 1000 gets the first separator, and values beyond 32 bits group the same way.
  for (const auto& c : cases) EXPECT_EQ(GroupedNumberText(c.value), c.text) << c.value;
}

TEST(PathText, FileNameAndExtension) {
  EXPECT_EQ(PathFileName(u"C:\\pics\\a.jpg"), u"a.jpg");
  EXPECT_EQ(PathFileName(u"C:/pics/a.jpg"), u"a.jpg");
  EXPECT_EQ(PathFileName(u"a.jpg"), u"a.jpg");
  EXPECT_EQ(PathFileName(u"C:\\pics\\"), u"");
  EXPECT_EQ(PathFileName(u""), u"");
  EXPECT_EQ(PathExtension(u"photo.JPG"), u".JPG");
  EXPECT_EQ(PathExtension(u"archive.tar.gz"), u".gz");
  // The extension is cut at the last dot anywhere in the path, not only in the file name, so a dot
  // in a folder name yields ".dir\\file".
  EXPECT_EQ(PathExtension(u"C:\\my.dir\\file"), u".dir\\file");
  EXPECT_EQ(PathExtension(u"file"), u"");
  EXPECT_EQ(PathExtension(u"name."), u".");
}

TEST(PathText, WithExtensionAndSubText) {
  // An existing ".JPG" counts as the wanted ".jpg" and is kept, so the comparison ignores case;
  // any other extension, even ".jpeg", gets ".jpg" appended.
  EXPECT_EQ(WithExtension(u"out.JPG", u".jpg"), u"out.JPG");
  EXPECT_EQ(WithExtension(u"out", u".jpg"), u"out.jpg");
  EXPECT_EQ(WithExtension(u"out.png", u".jpg"), u"out.png.jpg");
  EXPECT_EQ(WithExtension(u"photo.jpeg", u".jpg"), u"photo.jpeg.jpg");
  EXPECT_EQ(WithExtension(u"g", u".jpg"), u"g.jpg");
  EXPECT_EQ(WithExtension(u"", u".jpg"), u".jpg");
  // Positions count from one: start 2 gives "bc", and start 0 behaves like 1 and gives "ab". A
  // start past the end or a length of zero gives empty text, and an overlong length stops at the
  // end.
  EXPECT_EQ(SubText(u"abc", 4, 1), u"");
  EXPECT_EQ(SubText(u"abc", 0, 2), u"ab");
  EXPECT_EQ(SubText(u"abc", 2, 10), u"bc");
  EXPECT_EQ(SubText(u"abc", 1, 0), u"");
}

TEST(LineBreaks, CrLfAndLfCrossOverWithoutTouchingTheRest) {
  struct Case {
    const char16_t* lf;    // as a terminal or a text box has it
    const char16_t* crlf;  // as the program stores it
  } cases[] = {
      {u"", u""},
      {u"a", u"a"},
      {u"\n", u"\r\n"},
      {u"a\nb\n", u"a\r\nb\r\n"},
      {u"\n\n", u"\r\n\r\n"},
      {u"\u00A0\u2028\U0001F600", u"\u00A0\u2028\U0001F600"},  // not line breaks
  };
  // Each pair is checked in both directions, so on text without CR the two conversions undo each
  // other exactly; the last case shows that other Unicode separators are left alone.
  for (const Case& c : cases) {
    EXPECT_EQ(WithCrLf(c.lf), c.crlf) << ToUtf8(c.lf);
    EXPECT_EQ(WithLf(c.crlf), c.lf) << ToUtf8(c.crlf);
  }
  // A CR LF already in place is not doubled, and a lone CR is no line break for either direction.
  EXPECT_EQ(WithCrLf(u"a\r\nb\nc\rd"), u"a\r\nb\r\nc\rd");
  EXPECT_EQ(WithLf(u"a\r\nb\nc\rd\r"), u"a\nb\nc\rd\r");
  // Only a CR directly before an LF is dropped: the first CR stands alone and is kept, leaving
  // "\r\n".
  EXPECT_EQ(WithLf(u"\r\r\n"), u"\r\n");
}

TEST(FileSize, MissingDirectoryAndSparseLargeFile) {
  // A missing path and a directory both report 0 rather than an error.
  EXPECT_EQ(FileSizeOf(u"/nonexistent/quarnel/file"), 0);
  EXPECT_EQ(FileSizeOf(u"/"), 0);
  char name[] = "/tmp/quarnel_size_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  // 5 << 30 is 5 GiB; the +7 keeps the size from being a round number, so a result cut to 32 bits
  // would not match.
  const off_t big = (off_t{5} << 30) + 7;  // beyond 4 GiB, sparse
  ASSERT_EQ(ftruncate(fd, big), 0);
  close(fd);
  EXPECT_EQ(FileSizeOf(FromUtf8(name)), big);
  std::remove(name);
}

TEST(Utf, RoundTripsCyrillicAndAstral) {
  const std::string s = "Привет, 😀!";
  const Text t = FromUtf8(s);
  EXPECT_EQ(t.size(), 11u);  // the emoji is two code units
  EXPECT_EQ(ToUtf8(t), s);
  // A byte that is not valid UTF-8 decodes to one U+FFFD replacement character.
  EXPECT_EQ(FromUtf8("\xff"), Text(1, 0xFFFD));
  // Lower-casing covers Cyrillic, including Ё, and keeps spaces and dots as they are.
  EXPECT_EQ(LowerCase(u"ABC.JPG Привет ЁЖ"), u"abc.jpg привет ёж");
}

}  // namespace
}  // namespace quarnel
