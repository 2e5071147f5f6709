/*
 * Tests the Cryptor's key stream. Each test writes a plain key file of rings, loads it into a
 * KeyFile, sets a start position per ring and binds the Cryptor to it. Encrypt adds to each byte,
 * modulo 256, the sum of one byte from every ring at its current position and then steps the
 * positions; Decrypt subtracts. The positions live in the KeyFile, so the tests reset them before
 * deciphering or repeating a stream.
 */
#include "payload/cryptor.h"

#include <gtest/gtest.h>

#include "payload_test_util.h"

namespace quarnel {
namespace {

using testing::Bytes;

// A key file loaded from disk with the given rings and positions.
class CryptorTest : public ::testing::Test {
 protected:
  // Writes, loads, sets positions and binds in that order; the positions vector gives one start
  // per ring, since SetPositions receives only a pointer.
  void LoadRings(const std::vector<Bytes>& rings, std::vector<uint32_t> positions) {
    testing::WriteBytes(dir_.Path("k"), testing::PlainKeyFile(rings));
    ASSERT_EQ(keys_.Load(dir_.TextPath("k"), ""), KeyFileLoaded);
    keys_.SetPositions(positions.data());
    cryptor_.Bind(keys_);
  }
  // The key stream: enciphered zeros.
  Bytes KeyBytes(int32_t count) {
    Bytes buffer(static_cast<size_t>(count), 0);
    cryptor_.Encrypt(buffer.data(), count);
    return buffer;
  }

  testing::TempDir dir_;
  KeyFile keys_;
  Cryptor cryptor_;
};

TEST_F(CryptorTest, KeyStreamIsTheSumOfOneByteFromEachRing) {
  LoadRings({{10, 20, 30}, {40, 50}}, {0, 0});
  // Ring 0 cycles 10, 20, 30 and ring 1 cycles 40, 50, so the sums run 50, 70, 70, 60, 60, 80 and
  // repeat every 6 bytes; 12 bytes end at positions 3 and 2 rather than 0 and 0.
  EXPECT_EQ(KeyBytes(12), (Bytes{50, 70, 70, 60, 60, 80, 50, 70, 70, 60, 60, 80}));
  // Positions step past the end and are only wrapped at their next use.
  EXPECT_EQ(keys_.Positions, (std::vector<uint32_t>{3, 2}));
}

TEST_F(CryptorTest, StartingPositionsAreReducedLazily) {
  LoadRings({{10, 20, 30}, {40, 50}}, {5, 7});
  // Start 5 reduces to 5 mod 3 = 2, giving 30, and 7 reduces to 1, giving 50: 30 + 50 = 80.
  EXPECT_EQ(KeyBytes(1), (Bytes{80}));
  EXPECT_EQ(keys_.Positions, (std::vector<uint32_t>{3, 2}));

  // The largest position must not wrap to 0 before it is reduced.
  LoadRings({{1, 2, 3, 4, 5, 6, 7}}, {0xFFFFFFFFu});
  // 0xFFFFFFFF mod 7 is 3, so the stream is 4, 5, 6; a position stepped to 0 before reduction
  // would start at 1.
  const uint32_t start = 0xFFFFFFFFu % 7;
  EXPECT_EQ(KeyBytes(3),
            (Bytes{static_cast<uint8_t>(start + 1), static_cast<uint8_t>((start + 1) % 7 + 1),
                   static_cast<uint8_t>((start + 2) % 7 + 1)}));
}

TEST_F(CryptorTest, KeyAndDataBytesWrapModulo256) {
  LoadRings({{200}, {100}}, {0, 0});
  // 200 + 100 = 300, and 300 mod 256 = 44.
  EXPECT_EQ(KeyBytes(1), (Bytes{44}));

  LoadRings({{0xF8}}, {0});
  uint8_t b = 0x10;
  cryptor_.Encrypt(&b, 1);
  // 0x10 + 0xF8 = 0x108, keeping 0x08.
  EXPECT_EQ(b, 0x08);
  // Encrypt moved the position, so it is set back to 0 before Decrypt.
  keys_.SetPositions(std::vector<uint32_t>{0}.data());
  cryptor_.Decrypt(&b, 1);
  EXPECT_EQ(b, 0x10);
}

TEST_F(CryptorTest, TwoCallsContinueOneStreamAndDecryptUndoesEncrypt) {
  const Bytes plain = {1, 2, 3, 250, 251, 252};
  LoadRings({{10, 20, 30}, {40, 50}, {7, 11, 13, 17, 19}}, {4, 9, 1000});
  Bytes once = plain;
  cryptor_.Encrypt(once.data(), 6);

  keys_.SetPositions(std::vector<uint32_t>{4, 9, 1000}.data());
  Bytes twice = plain;
  // Splitting six bytes into calls of 2 and 4 continues one stream and gives the same bytes as a
  // single call.
  cryptor_.Encrypt(twice.data(), 2);
  cryptor_.Encrypt(twice.data() + 2, 4);
  EXPECT_EQ(twice, once);
  EXPECT_NE(once, plain);

  keys_.SetPositions(std::vector<uint32_t>{4, 9, 1000}.data());
  cryptor_.Decrypt(once.data(), 6);
  EXPECT_EQ(once, plain);
}

TEST_F(CryptorTest, NothingToProcessChangesNothing) {
  LoadRings({{10, 20, 30}, {40, 50}}, {1, 1});
  Bytes buffer = {5, 6, 7};
  // Counts of 0 and below touch neither the buffer nor the positions.
  cryptor_.Encrypt(buffer.data(), 0);
  cryptor_.Decrypt(buffer.data(), -3);
  EXPECT_EQ(buffer, (Bytes{5, 6, 7}));
  EXPECT_EQ(keys_.Positions, (std::vector<uint32_t>{1, 1}));

  Cryptor unbound;
  unbound.Encrypt(buffer.data(), 3);
  EXPECT_EQ(buffer, (Bytes{5, 6, 7}));

  // After a failed load the bound key file has no rings: the bytes pass unchanged.
  EXPECT_EQ(keys_.Load(dir_.TextPath("missing"), ""), KeyFileCannotOpen);
  cryptor_.Decrypt(buffer.data(), 3);
  EXPECT_EQ(buffer, (Bytes{5, 6, 7}));
}

// Ring 1 starts at offset 3 with length 3 but only four data bytes exist, so Encrypt leaves the
// buffer unchanged.
TEST_F(CryptorTest, HandMadeKeyFileThatBreaksTheInvariantsIsNotRead) {
  KeyFile keys;
  keys.RingCount = 2;
  keys.RingLengths = {3, 3};
  keys.RingOffsets = {0, 3};
  keys.RingData = {1, 2, 3, 4};  // ring 1 reaches past the data
  keys.Positions = {0, 0};
  Cryptor cryptor;
  cryptor.Bind(keys);
  Bytes buffer = {9, 9};
  cryptor.Encrypt(buffer.data(), 2);
  EXPECT_EQ(buffer, (Bytes{9, 9}));
}

}  // namespace
}  // namespace quarnel
