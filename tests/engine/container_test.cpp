#include "payload/container.h"

#include <gtest/gtest.h>

#include <random>

#include "payload_test_util.h"
#include "settings/settings.h"

namespace quarnel {
namespace {

using testing::Bytes;

TEST(ContainerLayout, TextHiBytesAndBack) {
  const Bytes expected = {0x0F, 0x00, 0x00, 0x00, 'T', 'E', 'X', 'T', ':', 0x48, 0x00, 0x69, 0x00, 0x00, 0x00};
  const Bytes built = BuildTextContainer(u"Hi");
  EXPECT_EQ(built, expected);
  EXPECT_EQ(TextContainerSize(u"Hi"), 15u);
  const ParsedContainer parsed = ParseContainer(built.data(), built.size());
  EXPECT_EQ(parsed.kind, ParsedContainer::TextSecret);
  EXPECT_EQ(parsed.text, u"Hi");
  EXPECT_EQ(parsed.length, 15u);
}

TEST(ContainerLayout, FileATxtBytesAndBack) {
  const Bytes expected = {0x13, 0x00, 0x00, 0x00, 0x61, 0x00, 0x2E, 0x00, 0x74, 0x00,
                          0x78, 0x00, 0x74, 0x00, 0x00, 0x00, 0x78, 0x79, 0x7A};
  const Bytes data = {0x78, 0x79, 0x7A};
  // The directory part never reaches the container.
  const Bytes built = BuildFileContainer(u"C:\\docs/sub\\a.txt", data.data(), data.size());
  EXPECT_EQ(built, expected);
  EXPECT_EQ(FileContainerSize(3, u"/home/u/a.txt"), 19u);
  const ParsedContainer parsed = ParseContainer(built.data(), built.size());
  ASSERT_EQ(parsed.kind, ParsedContainer::FileSecret);
  EXPECT_EQ(parsed.fileName, u"a.txt");
  EXPECT_EQ(parsed.dataOffset, 16u);
  EXPECT_EQ(parsed.dataLength, 3u);
}

TEST(ContainerLayout, SizesAndEmptyInputs) {
  EXPECT_EQ(TextContainerSize(Text(100, u'x')), 211u);
  EXPECT_EQ(BuildTextContainer(Text(100, u'x')).size(), 211u);
  EXPECT_EQ(FileContainerSize(1000, u"12345678"), 1022u);
  EXPECT_EQ(TextContainerSize(u""), 0u);
  EXPECT_TRUE(BuildTextContainer(u"").empty());
  EXPECT_EQ(FileContainerSize(UINT64_MAX - 3, u"a"), UINT64_MAX);

  // A file of 0 bytes is a container of 6 + 2m bytes and comes back as an empty file.
  const Bytes empty = BuildFileContainer(u"e.bin", nullptr, 0);
  ASSERT_EQ(empty.size(), 16u);
  const ParsedContainer parsed = ParseContainer(empty.data(), empty.size());
  ASSERT_EQ(parsed.kind, ParsedContainer::FileSecret);
  EXPECT_EQ(parsed.fileName, u"e.bin");
  EXPECT_EQ(parsed.dataLength, 0u);
}

TEST(ContainerReader, TextRoundTripsWithLineBreaksAndOddCapacity) {
  const Text text = u"Привет,\r\nмир! \U0001F600";
  Bytes bytes = BuildTextContainer(text);
  bytes.insert(bytes.end(), {0xAA, 0xBB, 0xCC});  // bytes behind the container are ignored
  const ParsedContainer parsed = ParseContainer(bytes.data(), bytes.size());
  ASSERT_EQ(parsed.kind, ParsedContainer::TextSecret);
  EXPECT_EQ(parsed.text, text);
}

TEST(ContainerReader, LengthFieldAgainstCapacity) {
  const Bytes data = {1, 2, 3, 4};
  Bytes bytes = BuildFileContainer(u"d", data.data(), data.size());
  EXPECT_EQ(ParseContainer(bytes.data(), bytes.size()).kind, ParsedContainer::FileSecret);    // f = C
  EXPECT_EQ(ParseContainer(bytes.data(), bytes.size() - 1).kind, ParsedContainer::Rejected);  // f = C + 1
  const Bytes text = BuildTextContainer(u"abc");
  EXPECT_EQ(ParseContainer(text.data(), text.size()).kind, ParsedContainer::TextSecret);
  EXPECT_EQ(ParseContainer(text.data(), text.size() - 1).kind, ParsedContainer::Rejected);
}

TEST(ContainerReader, FileNameThatSpellsTheMarkerIsReadAsText) {
  // U+4554 U+5458 and a unit with low byte 0x3A put "TEXT:" at offsets 4 to 8.
  const Text name = {0x4554, 0x5458, 0x413A, u'x'};
  const Bytes data = {9, 9, 9};
  const Bytes bytes = BuildFileContainer(name, data.data(), data.size());
  ASSERT_EQ(Bytes(bytes.begin() + 4, bytes.begin() + 9), (Bytes{'T', 'E', 'X', 'T', ':'}));
  EXPECT_EQ(ParseContainer(bytes.data(), bytes.size()).kind, ParsedContainer::TextSecret);
}

TEST(ContainerReader, RejectsWhatCannotBeAContainer) {
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"no length field", {3, 0, 0}},
      {"capacity 0", {}},
      {"text shorter than its terminator", {10, 0, 0, 0, 'T', 'E', 'X', 'T', ':', 0x41, 0x00}},
      {"text length 9", {9, 0, 0, 0, 'T', 'E', 'X', 'T', ':', 0, 0}},
      {"text length 0", {0, 0, 0, 0, 'T', 'E', 'X', 'T', ':'}},
      {"file without terminator", {10, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0}},
      {"terminator just past the bound", {10, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0, 0, 0}},  // i = 3, bound 3
      {"file length below 6", {5, 0, 0, 0, 0, 0}},
      {"file length 4", {4, 0, 0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseContainer(c.bytes.data(), c.bytes.size()).kind, ParsedContainer::Rejected) << c.what;

  // The terminator at the last index the bound allows leaves 0 data bytes.
  const Bytes lastIndex = {10, 0, 0, 0, 'a', 0, 'b', 0, 0, 0};
  const ParsedContainer last = ParseContainer(lastIndex.data(), lastIndex.size());
  ASSERT_EQ(last.kind, ParsedContainer::FileSecret);
  EXPECT_EQ(last.fileName, u"ab");
  EXPECT_EQ(last.dataLength, 0u);
  // The shortest file container: f = 6, empty name, no data.
  const Bytes shortest = {6, 0, 0, 0, 0, 0};
  EXPECT_EQ(ParseContainer(shortest.data(), shortest.size()).kind, ParsedContainer::FileSecret);
  // The shortest text container: f = 11, empty text.
  const Bytes shortestText = {11, 0, 0, 0, 'T', 'E', 'X', 'T', ':', 0x41, 0x41};
  const ParsedContainer text = ParseContainer(shortestText.data(), shortestText.size());
  EXPECT_EQ(text.kind, ParsedContainer::TextSecret);
  EXPECT_EQ(text.text, u"");
}

TEST(ContainerReader, TextStopsAtTheFirstZeroAndIgnoresTheLastUnit) {
  // f = 16 gives w = 3 units; the third is treated as zero even though it holds 'C'.
  const Bytes bytes = {16, 0, 0, 0, 'T', 'E', 'X', 'T', ':', 'A', 0, 'B', 0, 'C', 0, 0xFF};
  EXPECT_EQ(ParseContainer(bytes.data(), bytes.size()).text, u"AB");
  const Bytes early = {16, 0, 0, 0, 'T', 'E', 'X', 'T', ':', 'A', 0, 0, 0, 'C', 0, 0xFF};
  EXPECT_EQ(ParseContainer(early.data(), early.size()).text, u"A");
}

TEST(ContainerReader, TruncatedAndRandomBytesStayInBounds) {
  // Every prefix of real containers and many random buffers go through the reader; each accepted
  // result must describe bytes inside the buffer. Sanitizers catch any read outside it.
  const Bytes data(20, 0x5A);
  const Bytes sources[] = {BuildTextContainer(u"hello world"), BuildFileContainer(u"n.bin", data.data(), 20)};
  auto check = [](const Bytes& buffer) {
    // A copy of exactly the right size so that any over-read leaves the heap block.
    auto heap = std::make_unique<uint8_t[]>(buffer.size());
    std::copy(buffer.begin(), buffer.end(), heap.get());
    const ParsedContainer p = ParseContainer(buffer.empty() ? nullptr : heap.get(), buffer.size());
    if (p.kind == ParsedContainer::Rejected) return;
    ASSERT_LE(p.length, buffer.size());
    if (p.kind == ParsedContainer::FileSecret) {
      ASSERT_EQ(p.dataOffset + p.dataLength, p.length);
      ASSERT_EQ(p.dataOffset, 6 + 2 * p.fileName.size());
    } else {
      ASSERT_LE(9 + 2 * p.text.size() + 2, p.length);
    }
  };
  for (const Bytes& source : sources) {
    for (size_t size = 0; size <= source.size(); ++size) {
      Bytes prefix(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(size));
      check(prefix);
      // The same prefix with its own size as length field reaches the deepest reads.
      if (size >= 4) {
        prefix[0] = static_cast<uint8_t>(size);
        check(prefix);
      }
    }
  }
  std::mt19937 rng(2024);
  for (int round = 0; round < 20000; ++round) {
    Bytes buffer(rng() % 40);
    for (auto& b : buffer) b = static_cast<uint8_t>(rng());
    if (buffer.size() >= 4) {
      buffer[0] = static_cast<uint8_t>(rng() % (buffer.size() + 2));
      buffer[1] = buffer[2] = buffer[3] = 0;
    }
    if (buffer.size() >= 9 && rng() % 2 == 0) std::copy_n("TEXT:", 5, buffer.begin() + 4);
    check(buffer);
  }
}

// Key files with 3 rings for the keying tests.
class KeyingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteBytes(dir_.Path("k"), testing::PlainKeyFile({{1, 2, 3, 4, 5, 6, 7}, {11, 13, 17}, {100, 200}}));
    ASSERT_EQ(keys_.Load(dir_.TextPath("k"), ""), KeyFileLoaded);
  }
  std::vector<uint32_t> PositionsFor(const Text& password) {
    KeyFromPassword(keys_, cryptor_, password);
    return keys_.Positions;
  }
  static uint32_t Le(const std::string& s, size_t at) {
    return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 | static_cast<uint8_t>(s[at + 2]) << 16 |
        static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
  }
  static std::vector<uint32_t> Expected(const std::string& k) { return {Le(k, 0), Le(k, 4), Le(k, 8)}; }

  testing::TempDir dir_;
  KeyFile keys_;
  Cryptor cryptor_;
};

TEST_F(KeyingTest, PasswordIsRepeatedUntilItExceeds4R) {
  EXPECT_EQ(PositionsFor(u"abcde"), Expected("abcdeabcdeabcde"));
  EXPECT_EQ(PositionsFor(u"abcdefghijkl"), Expected("abcdefghijkl"));
  EXPECT_EQ(PositionsFor(u"abcdefghijklm"), Expected("abcdefghijklm"));
  EXPECT_EQ(PositionsFor(u"x"), Expected("xxxxxxxxxxxx"));
  EXPECT_EQ(PositionsFor(u" "), Expected("            "));
  // Only the first 4R bytes count.
  EXPECT_EQ(PositionsFor(u"abcdefghijklZZZ"), PositionsFor(u"abcdefghijklYY"));
  EXPECT_EQ(PositionsFor(u"abcdef"), PositionsFor(u"abcdefabcdef"));
  EXPECT_NE(PositionsFor(u"abcdef"), PositionsFor(u"abcdeg"));
  EXPECT_EQ(cryptor_.Keys, &keys_);
}

TEST_F(KeyingTest, EmptyPasswordKeysLikeTheNoPasswordPhrase) {
  EXPECT_EQ(PositionsFor(u""), PositionsFor(FromUtf8(NoPasswordPhrase)));
  EXPECT_EQ(PositionsFor(u""), Expected(NoPasswordPhrase));

  // A container hidden with an empty box comes back with the phrase typed in.
  Bytes bytes = BuildTextContainer(u"секрет");
  KeyFromPassword(keys_, cryptor_, u"");
  cryptor_.Encrypt(bytes.data(), static_cast<int32_t>(bytes.size()));
  KeyFromPassword(keys_, cryptor_, FromUtf8(NoPasswordPhrase));
  cryptor_.Decrypt(bytes.data(), static_cast<int32_t>(bytes.size()));
  const ParsedContainer parsed = ParseContainer(bytes.data(), bytes.size());
  ASSERT_EQ(parsed.kind, ParsedContainer::TextSecret);
  EXPECT_EQ(parsed.text, u"секрет");
}

TEST_F(KeyingTest, CyrillicPasswordKeysFromItsWindows1251Bytes) {
  EXPECT_EQ(PasswordToAnsi(u"Пароль"), "\xCF\xE0\xF0\xEE\xEB\xFC");
  EXPECT_EQ(PasswordToAnsi(u"Ёж ё№"), "\xA8\xE6\x20\xB8\xB9");
  EXPECT_EQ(PositionsFor(u"Пароль"), Expected("\xCF\xE0\xF0\xEE\xEB\xFC\xCF\xE0\xF0\xEE\xEB\xFC"));
}

TEST(PasswordToAnsi, UnmappableCharactersBecomeOneQuestionMarkEach) {
  EXPECT_EQ(PasswordToAnsi(u""), "");
  EXPECT_EQ(PasswordToAnsi(u"a\u00E9b"), "aeb");  // é is not in windows-1251: best fit e
  EXPECT_EQ(PasswordToAnsi(u"a\u00E9b", AnsiFallback::QuestionMark), "a?b");
  EXPECT_EQ(PasswordToAnsi(u"\u4E2D\u6587"), "??");                     // two characters, two bytes
  EXPECT_EQ(PasswordToAnsi(u"x\U0001F600y"), "x?y");                    // a surrogate pair is one character
  EXPECT_EQ(PasswordToAnsi(Text{u'a', 0xD800, u'b', 0xDC00}), "a?b?");  // unpaired halves
  EXPECT_EQ(PasswordToAnsi(Text{u'a', 0, u'b'}), std::string("a\0b", 3));
  EXPECT_EQ(PasswordToAnsi(u"\u20AC\u2116"), "\x88\xB9");  // euro and numero signs are in the page
}

}  // namespace
}  // namespace quarnel
