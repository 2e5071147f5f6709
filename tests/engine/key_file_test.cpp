/*
 * Tests KeyFile::Load on files built by the test helpers: a 32-bit ring count, one length per
 * ring, the ring data, then a checksum, either in the clear or masked with a pass phrase.
 * Successful loads are checked by their ring offsets, lengths and data; every failure is checked
 * to leave the object with no rings, often after a good load so that earlier state must be
 * cleared. Malformed layouts are sealed with a valid checksum so the layout checks themselves are
 * reached. The last test covers how positions are set and randomized per ring.
 */
#include "payload/key_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "payload_test_util.h"

namespace quarnel {
namespace {

using testing::Bytes;
using testing::Mask;
using testing::PlainKeyFile;
using testing::PutU32;
using testing::Seal;
using testing::TempDir;
using testing::WriteBytes;

// R = 2, rings of 3 and 2 bytes holding 10, 20, 30, 40, 50, checksum 157.
const Bytes kPlain21 = {0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
                        0x00, 0x0A, 0x14, 0x1E, 0x28, 0x32, 0x9D, 0x00, 0x00, 0x00};

void ExpectPlain21(const KeyFile& keys) {
  EXPECT_EQ(keys.RingCount, 2u);
  EXPECT_EQ(keys.DataLength, 5u);
  EXPECT_EQ(keys.RingOffsets, (std::vector<uint32_t>{0, 3}));
  EXPECT_EQ(keys.RingLengths, (std::vector<uint32_t>{3, 2}));
  EXPECT_EQ(keys.RingData, (Bytes{10, 20, 30, 40, 50}));
  // One position is kept per ring.
  EXPECT_EQ(keys.Positions.size(), 2u);
}

TEST(KeyFile, NewObjectIsEmpty) {
  KeyFile keys;
  EXPECT_EQ(keys.RingCount, 0u);
  EXPECT_TRUE(keys.RingData.empty());
  // A fresh object already holds one position even though it has no rings.
  EXPECT_EQ(keys.Positions.size(), 1u);
}

TEST(KeyFile, LoadsThePlain21ByteFile) {
  EXPECT_EQ(PlainKeyFile({{10, 20, 30}, {40, 50}}), kPlain21);
  TempDir dir;
  WriteBytes(dir.Path("k"), kPlain21);
  KeyFile keys;
  ASSERT_EQ(keys.Load(dir.TextPath("k"), ""), KeyFileLoaded);
  ExpectPlain21(keys);
  // Loading again gives the same rings.
  ASSERT_EQ(keys.Load(dir.TextPath("k"), ""), KeyFileLoaded);
  ExpectPlain21(keys);
}

TEST(KeyFile, AnySingleChangedByteFailsTheChecksumAndDropsTheRings) {
  TempDir dir;
  WriteBytes(dir.Path("good"), kPlain21);
  for (size_t k = 0; k < kPlain21.size(); ++k) {
    // Each byte is changed by +1 and by +0x80, and each case starts from a good load, so a failed
    // load must also drop the rings it had before.
    for (uint8_t delta : {uint8_t{1}, uint8_t{0x80}}) {
      KeyFile keys;
      ASSERT_EQ(keys.Load(dir.TextPath("good"), ""), KeyFileLoaded);
      Bytes bad = kPlain21;
      bad[k] = static_cast<uint8_t>(bad[k] + delta);
      WriteBytes(dir.Path("bad"), bad);
      EXPECT_EQ(keys.Load(dir.TextPath("bad"), ""), KeyFileBadChecksum) << "byte " << k;
      EXPECT_EQ(keys.RingCount, 0u);
      EXPECT_TRUE(keys.RingData.empty());
    }
  }
}

TEST(KeyFile, UnmasksEveryFieldWithThePassPhrase) {
  TempDir dir;
  // Lengths 1, 5 and 30 make the phrase index fall across field borders and wrap over the whole file;
  // bytes above 0x7F catch a signed subtraction.
  const std::string phrases[] = {"x", "ab\xF0\x9F\x80", std::string(30, '\xC7'), "<<<Old red fern>>>"};
  for (const std::string& phrase : phrases) {
    WriteBytes(dir.Path("k"), Mask(kPlain21, phrase));
    KeyFile keys;
    ASSERT_EQ(keys.Load(dir.TextPath("k"), phrase), KeyFileLoaded) << phrase;
    ExpectPlain21(keys);
    // The masked file must not load with an empty phrase or with its first phrase byte changed by
    // one.
    EXPECT_EQ(keys.Load(dir.TextPath("k"), ""), KeyFileBadChecksum);
    std::string other = phrase;
    other[0] = static_cast<char>(other[0] + 1);
    EXPECT_EQ(keys.Load(dir.TextPath("k"), other), KeyFileBadChecksum);
  }
  // Masking with a phrase that only differs in one byte does not load with the other.
  WriteBytes(dir.Path("k"), Mask(kPlain21, "abcdf"));
  KeyFile keys;
  EXPECT_EQ(keys.Load(dir.TextPath("k"), "abcde"), KeyFileBadChecksum);
}

TEST(KeyFile, DataAfterTheLastRingLoadsAndIsKept) {
  TempDir dir;
  WriteBytes(dir.Path("k"), PlainKeyFile({{10, 20, 30}, {40, 50}}, {1, 2, 3}));
  KeyFile keys;
  ASSERT_EQ(keys.Load(dir.TextPath("k"), ""), KeyFileLoaded);
  // DataLength 8 is the 5 ring bytes plus the 3 trailing bytes, which stay in RingData although no
  // ring covers them.
  EXPECT_EQ(keys.DataLength, 8u);
  EXPECT_EQ(keys.RingLengths, (std::vector<uint32_t>{3, 2}));
  EXPECT_EQ(keys.RingData, (Bytes{10, 20, 30, 40, 50, 1, 2, 3}));
}

TEST(KeyFile, MissingFileFolderAndOverlongPhraseDropTheRings) {
  TempDir dir;
  WriteBytes(dir.Path("k"), kPlain21);
  ASSERT_EQ(::mkdir(dir.Path("folder").c_str(), 0700), 0);
  struct Case {
    std::string path;
    std::string phrase;
    int32_t code;
  } cases[] = {{dir.Path("missing"), "", KeyFileCannotOpen},
               {dir.Path("folder"), "", KeyFileCannotOpen},
               {dir.Path("k"), std::string(1000, 'p'), KeyFileBadPassPhrase}};
  for (const Case& c : cases) {
    KeyFile keys;
    // A good load comes first in each case, so the failure must clear the rings already held.
    ASSERT_EQ(keys.Load(dir.TextPath("k"), ""), KeyFileLoaded);
    EXPECT_EQ(keys.Load(FromUtf8(c.path), c.phrase), c.code) << c.path;
    EXPECT_EQ(keys.RingCount, 0u);
    EXPECT_TRUE(keys.RingLengths.empty());
  }
  // 999 bytes is still a pass phrase.
  const std::string longest(999, 'p');
  WriteBytes(dir.Path("long"), Mask(kPlain21, longest));
  KeyFile keys;
  EXPECT_EQ(keys.Load(dir.TextPath("long"), longest), KeyFileLoaded);
}

TEST(KeyFile, RefusesAFileOver64MiBWithoutReadingIt) {
  TempDir dir;
  const int fd = ::open(dir.Path("big").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(KeyFileMaxSize + 1)), 0);  // sparse: takes no disk space
  ::close(fd);
  KeyFile keys;
  // The oversize file is refused with KeyFileShortRead here, and no rings are loaded.
  EXPECT_EQ(keys.Load(dir.TextPath("big"), ""), KeyFileShortRead);
  EXPECT_EQ(keys.RingCount, 0u);
}

Bytes Header(uint32_t rings, std::initializer_list<uint32_t> lengths, size_t dataBytes) {
  Bytes out;
  PutU32(out, rings);
  for (uint32_t l : lengths) PutU32(out, l);
  out.insert(out.end(), dataBytes, 7);
  // Seal completes the body with a checksum that passes, so only the layout can cause a refusal.
  return Seal(out);
}

TEST(KeyFile, RejectsMalformedFilesWithAValidChecksum) {
  struct Case {
    const char* what;
    Bytes plain;
  } cases[] = {
      {"one ring but no room for its length", Header(1, {}, 0)},
      {"two rings, one length", Header(2, {3}, 0)},
      {"ring of length 0", Header(1, {0}, 3)},
      {"ring past the data", Header(2, {3, 3}, 5)},
      {"lengths wrap in 32 bits", Header(2, {0xFFFFFFFFu, 2}, 1)},
      {"4R wraps to 0", Header(0x40000000u, {}, 4)},
      {"largest ring count", Header(0xFFFFFFFFu, {1, 1}, 8)},
  };
  TempDir dir;
  for (const Case& c : cases) {
    WriteBytes(dir.Path("k"), c.plain);
    KeyFile keys;
    EXPECT_EQ(keys.Load(dir.TextPath("k"), ""), KeyFileMalformed) << c.what;
    EXPECT_EQ(keys.RingCount, 0u) << c.what;
  }
  // Shorter than ring count plus checksum, whatever the bytes.
  for (size_t size = 0; size < 8; ++size) {
    WriteBytes(dir.Path("k"), Bytes(size, 0));
    KeyFile keys;
    EXPECT_EQ(keys.Load(dir.TextPath("k"), ""), KeyFileMalformed) << size;
  }
}

TEST(KeyFile, NoRingsIsMalformed) {
  // Without a ring the cipher would add nothing and every password would reveal the secret.
  TempDir dir;
  for (const Bytes& data : {Bytes{}, Bytes{9, 9}}) {
    WriteBytes(dir.Path("k"), PlainKeyFile({}, data));
    KeyFile keys;
    EXPECT_EQ(keys.Load(dir.TextPath("k"), ""), KeyFileMalformed) << data.size();
    EXPECT_EQ(keys.RingCount, 0u);
  }
}

TEST(KeyFile, TruncatedAndRandomFilesNeverLoadOutOfBounds) {
  // Every prefix of a valid file, and random bytes re-sealed so that the layout checks are reached.
  TempDir dir;
  const Bytes good = PlainKeyFile({{1, 2, 3, 4, 5}, {6, 7}, {8}}, {0});
  // Every proper prefix of a valid file must fail to load and leave no rings.
  for (size_t size = 0; size < good.size(); ++size) {
    WriteBytes(dir.Path("k"), Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(size)));
    KeyFile keys;
    EXPECT_NE(keys.Load(dir.TextPath("k"), ""), KeyFileLoaded) << size;
    EXPECT_EQ(keys.RingCount, 0u);
  }
  srand(12345);
  for (int round = 0; round < 400; ++round) {
    Bytes plain(static_cast<size_t>(4 + rand() % 40));
    for (auto& b : plain) b = static_cast<uint8_t>(rand());
    // Only the low byte of each count and length is random (count 0 to 5, lengths 0 to 7), so the
    // values are small enough to reach the ring bounds checks.
    plain[0] = static_cast<uint8_t>(rand() % 6);  // small ring counts reach the ring checks
    plain[1] = plain[2] = plain[3] = 0;
    // Lengths are written only inside the 4R header bytes that fit in the buffer.
    for (size_t i = 4; i + 3 < plain.size() && i < 4 + 4 * size_t{plain[0]}; i += 4) {
      plain[i] = static_cast<uint8_t>(rand() % 8);
      plain[i + 1] = plain[i + 2] = plain[i + 3] = 0;
    }
    WriteBytes(dir.Path("k"), Seal(plain));
    KeyFile keys;
    if (keys.Load(dir.TextPath("k"), "") != KeyFileLoaded) {
      EXPECT_EQ(keys.RingCount, 0u);
      continue;
    }
    ASSERT_EQ(keys.Positions.size(), keys.RingCount);
    for (uint32_t i = 0; i < keys.RingCount; ++i) {
      ASSERT_GE(keys.RingLengths[i], 1u);
      // The sum is widened to 64 bits so it cannot wrap, and each ring must end inside RingData.
      ASSERT_LE(uint64_t{keys.RingOffsets[i]} + keys.RingLengths[i], keys.RingData.size());
    }
  }
}

TEST(KeyFile, SetPositionsCopiesExactlyRingCountValues) {
  TempDir dir;
  WriteBytes(dir.Path("k"), kPlain21);
  KeyFile keys;
  ASSERT_EQ(keys.Load(dir.TextPath("k"), ""), KeyFileLoaded);
  const uint32_t values[] = {7, 0xFFFFFFFFu, 99};
  // Three values are given, but only RingCount, here 2, are copied.
  keys.SetPositions(values);
  EXPECT_EQ(keys.Positions, (std::vector<uint32_t>{7, 0xFFFFFFFFu}));
  keys.RandomizePositions();
  EXPECT_EQ(keys.Positions.size(), 2u);
  // After randomizing, the count stays 2 and each value is at most 0xFFFFFFFE.
  for (uint32_t p : keys.Positions) EXPECT_LE(p, 0xFFFFFFFEu);
}

}  // namespace
}  // namespace quarnel
