/*
 * Exercises Carrier in memory: block geometry and capacity, the block-sum bit rule, payload bit
 * order, ReadBytes, how SetPayload and LoadBitmap reset state, the random channel nudge,
 * RepairPass, and a trial JPEG round trip of only the carrying rows. Pictures are built by Filled
 * or PhotoLike and loaded with LoadBitmap, which sets SourcePixels, WorkingPixels and
 * ModifiedMask; the tests then read those public buffers directly. The repair tests seed the
 * random source first, so each run sees the same nudges.
 */
#include "carrier/carrier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "carrier/random.h"
#include "picture/codec.h"
#include "test_pictures.h"

namespace quarnel {
namespace {

// A w by h picture with every byte of all three channels set to v.
Bitmap Filled(int32_t w, int32_t h, uint8_t v) {
  Bitmap b;
  b.SetSize(w, h);
  std::fill(b.Bits(), b.Bits() + b.SizeBytes(), v);
  return b;
}

// Makes block b of a picture with `columns` block columns carry `bit`: grey 100 sums to a residue 0,
// and one byte raised by 7 gives residue 7.
void SetBlockBit(Bitmap& pic, int32_t columns, int32_t b, int bit) {
  // Blocks are 16 pixels square and numbered row by row, so with 6 columns block 7 starts at pixel
  // (16, 16); only its top-left 8 by 8 quarter is written, three bytes per pixel.
  const int32_t x0 = 16 * (b % columns), y0 = 16 * (b / columns);
  for (int y = 0; y < 8; ++y) std::fill(pic.ScanLine(y0 + y) + x0 * 3, pic.ScanLine(y0 + y) + (x0 + 8) * 3, 100);
  if (bit) pic.ScanLine(y0)[x0 * 3] = 107;
}

// Columns and rows are width and height over 16, rounded down, and capacity is columns times rows
// over 8: 1920x1080 gives 120 x 67 = 8040 blocks, 1005 bytes; 15 pixels wide has no column and
// carries nothing.
TEST(CarrierGeometry, SizesAndCapacity) {
  struct Case {
    int32_t w, h, columns, rows, capacity;
  } cases[] = {{1920, 1080, 120, 67, 1005}, {100, 100, 6, 6, 4},      {15, 4000, 0, 250, 0}, {0, 0, 0, 0, 0},
               {64, 32, 4, 2, 1},           {1000, 999, 62, 62, 480}, {16, 16, 1, 1, 0}};
  for (const auto& c : cases) {
    Carrier s;
    s.LoadBitmap(Filled(c.w, c.h, 7));
    EXPECT_EQ(s.Columns, c.columns) << c.w << "x" << c.h;
    EXPECT_EQ(s.Rows, c.rows) << c.w << "x" << c.h;
    EXPECT_EQ(s.Capacity, c.capacity) << c.w << "x" << c.h;
    EXPECT_EQ(s.SourcePixels.size(), static_cast<size_t>(c.w) * c.h * 3);
    EXPECT_EQ(s.WorkBitmap.Width(), c.w);
    // A fresh load leaves the working copy equal to the source and the mask all zero.
    EXPECT_EQ(s.WorkingPixels, s.SourcePixels);
    EXPECT_TRUE(std::all_of(s.ModifiedMask.begin(), s.ModifiedMask.end(), [](uint8_t m) { return m == 0; }));
  }
}

TEST(CarrierGeometry, FreshCarrierIsEmpty) {
  Carrier s;
  EXPECT_EQ(s.Quality, 90);
  EXPECT_EQ(s.Capacity, 0);
  EXPECT_TRUE(s.FileName.empty());
  EXPECT_TRUE(s.WorkBitmap.Empty());
  EXPECT_EQ(s.JpegStream.Size(), 0u);
}

TEST(CarrierBits, BlockSumRule) {
  Carrier s;
  Bitmap pic = Filled(32, 16, 0);
  // Block 1 all (blue 1, green 1, red 0): sum 128.
  for (int y = 0; y < 8; ++y)
    for (int x = 16; x < 24; ++x) pic.ScanLine(y)[x * 3] = 1, pic.ScanLine(y)[x * 3 + 1] = 1;
  s.LoadBitmap(pic);
  // The sum covers all three channels of the 64 pixels in the quarter: 64 x (1 + 1) = 128 for
  // block 1 and 64 x 3 x 255 = 48960 for white; here 0 and 48960 read as 0 and 128 as 1.
  EXPECT_EQ(s.BlockSum(s.SourcePixels, 0), 0);
  EXPECT_EQ(s.BlockBit(s.SourcePixels, 0), 0);
  EXPECT_EQ(s.BlockSum(s.SourcePixels, 1), 128);
  EXPECT_EQ(s.BlockBit(s.SourcePixels, 1), 1);
  s.LoadBitmap(Filled(16, 16, 255));
  EXPECT_EQ(s.BlockSum(s.SourcePixels, 0), 48960);
  EXPECT_EQ(s.BlockBit(s.SourcePixels, 0), 0);
  // Only the top-left quarter counts: changing the rest of the block changes nothing.
  Bitmap q = Filled(16, 16, 255);
  // Rows 8 to 15 and, in rows 0 to 7, bytes 24 to 47 (pixels 8 to 15) are changed, all outside the
  // top-left quarter.
  for (int y = 8; y < 16; ++y) std::fill(q.ScanLine(y), q.ScanLine(y) + 48, 3);
  for (int y = 0; y < 8; ++y) std::fill(q.ScanLine(y) + 24, q.ScanLine(y) + 48, 9);
  s.LoadBitmap(q);
  EXPECT_EQ(s.BlockSum(s.SourcePixels, 0), 48960);
}

TEST(CarrierBits, PayloadBitOrder) {
  Carrier s;
  // Bits go least significant first within a byte and bytes in order: 0x01 sets bit 0, 0x80 bit 7,
  // and 0x02 as the second byte bit 9.
  const uint8_t one[] = {0x01};
  s.SetPayload(one, 1);
  EXPECT_EQ(s.PayloadBits, 8);
  EXPECT_EQ(s.WantedBits, (BitArray{1, 0, 0, 0, 0, 0, 0, 0}));
  const uint8_t high[] = {0x80};
  s.SetPayload(high, 1);
  EXPECT_EQ(s.WantedBits, (BitArray{0, 0, 0, 0, 0, 0, 0, 1}));
  const uint8_t two[] = {0x01, 0x02};
  s.SetPayload(two, 2);
  EXPECT_EQ(s.PayloadBytes, 2);
  EXPECT_EQ(s.WantedBits, (BitArray{1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
  // ReadBits is sized to the payload as well, one entry per wanted bit.
  EXPECT_EQ(s.ReadBits.size(), 16u);
}

TEST(CarrierBits, ReadBytesLimitsAndSource) {
  // 100 x 100: 36 blocks, capacity 4; blocks 32 to 35 are never read.
  Bitmap pic = Filled(100, 100, 100);
  const uint8_t bytes[4] = {0xA5, 0x3C, 0x01, 0xFE};
  // Bit b of the 32 readable bits is bit b % 8 of byte b / 8, the order SetPayload uses; the last
  // four blocks hold 1s that must never show up.
  for (int b = 0; b < 32; ++b) SetBlockBit(pic, 6, b, (bytes[b / 8] >> (b % 8)) & 1);
  for (int b = 32; b < 36; ++b) SetBlockBit(pic, 6, b, 1);
  Carrier s;
  s.LoadBitmap(pic);
  uint8_t out[10];
  std::fill(out, out + 10, 0x77);
  // Asking for 10 bytes yields only the 4 the capacity allows; the other six keep 0x77.
  s.ReadBytes(out, 10);
  EXPECT_TRUE(std::equal(bytes, bytes + 4, out));
  EXPECT_TRUE(std::all_of(out + 4, out + 10, [](uint8_t v) { return v == 0x77; }));
  std::fill(out, out + 10, 0x77);
  s.ReadBytes(out, 2);
  EXPECT_EQ(out[0], 0xA5);
  EXPECT_EQ(out[1], 0x3C);
  EXPECT_EQ(out[2], 0x77);
  // Changes to the working pixels are not what ReadBytes sees.
  std::fill(s.WorkingPixels.begin(), s.WorkingPixels.end(), 0);
  s.ReadBytes(out, 4);
  EXPECT_TRUE(std::equal(bytes, bytes + 4, out));
  // Too narrow a picture carries nothing.
  Carrier narrow;
  // 15 pixels wide has no block column, so capacity is 0 and nothing is written although 400 rows
  // give 25 block rows.
  narrow.LoadBitmap(Filled(15, 400, 100));
  std::fill(out, out + 10, 0x77);
  narrow.ReadBytes(out, 10);
  EXPECT_TRUE(std::all_of(out, out + 10, [](uint8_t v) { return v == 0x77; }));
}

TEST(CarrierState, LoadKeepsPayloadAndResetsWork) {
  Carrier s;
  s.LoadBitmap(Filled(64, 64, 120));
  const uint8_t p[] = {0x5A};
  s.SetPayload(p, 1);
  // The work state is dirtied by hand so the test can see which call resets it.
  s.WorkingPixels[0] = 1;
  s.ModifiedMask[0] = 1;
  // A new payload keeps the working pixels and the mask.
  const uint8_t q[] = {0x0F, 0xF0};
  s.SetPayload(q, 2);
  EXPECT_EQ(s.WorkingPixels[0], 1);
  EXPECT_EQ(s.ModifiedMask[0], 1);
  // A new picture resets them and keeps the payload.
  s.LoadBitmap(Filled(32, 32, 50));
  EXPECT_EQ(s.WorkingPixels[0], 50);
  EXPECT_EQ(s.ModifiedMask[0], 0);
  EXPECT_EQ(s.PayloadBytes, 2);
  // 0x0F has its low bit set and 0xF0 not, so bit 0 is 1 and bit 8 is 0: the payload survived the
  // new picture.
  EXPECT_EQ(s.WantedBits[0], 1);
  EXPECT_EQ(s.WantedBits[8], 0);
}

TEST(RepairPass, NudgeChannelBands) {
  // Seeded so the 2000 draws per value repeat; with at most ten outcomes each, 2000 draws show
  // every one.
  SetRandomSeed(12345);
  struct Case {
    int v, lo, hi;
  } cases[] = {{0, 0, 4}, {99, 99, 103}, {100, 95, 104}, {150, 145, 154}, {151, 147, 151}, {255, 251, 255}};
  for (const auto& c : cases) {
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(Carrier::NudgeChannel(static_cast<uint8_t>(c.v)));
    EXPECT_EQ(*seen.begin(), c.lo) << c.v;
    EXPECT_EQ(*seen.rbegin(), c.hi) << c.v;
    EXPECT_EQ(seen.size(), static_cast<size_t>(c.hi - c.lo + 1)) << c.v;
  }
}

class RepairFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRandomSeed(99);
    s.Strategy = RepairStrategy::Nudge;
    // 64x48 gives 4 x 3 = 12 blocks and a capacity of 1 byte, so the 0xFF payload wants blocks 0
    // to 7 all to read 1.
    s.LoadBitmap(Filled(64, 48, 120));  // 4 x 3 blocks
    const uint8_t p[] = {0xFF};
    s.SetPayload(p, 1);
    // Reading back exactly what is wanted means no block is wrong until a test flips one.
    s.ReadBits = s.WantedBits;
  }
  // Indexes of the bytes that differ from the loaded picture.
  std::vector<size_t> Changed() const {
    std::vector<size_t> out;
    for (size_t i = 0; i < s.WorkingPixels.size(); ++i)
      if (s.WorkingPixels[i] != s.SourcePixels[i] || s.ModifiedMask[i]) out.push_back(i);
    return out;
  }
  Carrier s;
};

TEST_F(RepairFixture, AllRightChangesNothing) {
  EXPECT_TRUE(s.RepairPass());
  EXPECT_TRUE(Changed().empty());
}

TEST_F(RepairFixture, OneWrongBitTouchesAtMostThreePixelsOfItsArea) {
  s.ReadBits[5] = 0;  // block 5: column 1, row 1
  // The pass reports false because a bit was read wrong, whatever it then changed.
  EXPECT_FALSE(s.RepairPass());
  std::set<size_t> pixels;
  for (size_t i = 0; i < s.ModifiedMask.size(); ++i) {
    if (!s.ModifiedMask[i]) continue;
    // One mask byte per pixel, on its first byte.
    EXPECT_EQ(i % 3, 0u) << "mask set off the blue byte";
    pixels.insert(i / 3);
  }
  EXPECT_GE(pixels.size(), 1u);
  EXPECT_LE(pixels.size(), 3u);
  for (size_t i : Changed()) {
    const size_t px = i / 3, x = px % 64, y = px / 64;
    // Block 5 starts at (16, 16); its counted quarter spans x and y from 16 to 23, and nothing
    // outside it may change.
    EXPECT_TRUE(x >= 16 && x < 24 && y >= 16 && y < 24) << x << "," << y;
    EXPECT_TRUE(pixels.count(px)) << "changed pixel not marked";
  }
}

TEST_F(RepairFixture, NeverChangesAPixelTwiceAndFullyMarkedBlockStays) {
  // ReadBits is never updated by RepairPass here, so each of the 200 passes sees block 0 wrong
  // again and marks further pixels.
  s.ReadBits[0] = 0;
  PixelBuffer before = s.WorkingPixels;
  PixelBuffer maskBefore = s.ModifiedMask;
  for (int pass = 0; pass < 200; ++pass) {
    EXPECT_FALSE(s.RepairPass());
    for (size_t i = 0; i < s.WorkingPixels.size(); i += 3) {
      if (maskBefore[i]) {
        // Marked earlier: all three channels must keep what that earlier change left.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(s.WorkingPixels[i + k], before[i + k]) << i;
      }
    }
    before = s.WorkingPixels;
    maskBefore = s.ModifiedMask;
  }
  // After so many passes all 64 pixels of block 0 are marked: the block no longer changes.
  int marked = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) marked += s.ModifiedMask[(y * 64 + x) * 3];
  // The quarter of block 0 has 64 pixels; once all are marked the pass has nothing left to change
  // there.
  EXPECT_EQ(marked, 64);
  const PixelBuffer frozen = s.WorkingPixels;
  EXPECT_FALSE(s.RepairPass());
  EXPECT_EQ(s.WorkingPixels, frozen);
}

// A trial round trip of only the rows that carry bits reads back every bit, and decodes every one of
// those rows, exactly as a whole round trip would; its stream is never taken for the whole picture.
TEST(CarrierRoundTrip, TrialOfTheCarryingRowsReadsAsTheWholePicture) {
  struct Case {
    int32_t width, height, bytes;
  };
  for (const Case& c : {Case{203, 157, 3}, Case{256, 192, 2}, Case{1000, 333, 100}, Case{64, 64, 1}})
    for (const int quality : {80, 95}) {
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " q" + std::to_string(quality));
      Carrier s;
      s.Quality = quality;
      s.LoadBitmap(testing::PhotoLike(c.width, c.height, static_cast<uint32_t>(c.bytes)));
      std::vector<uint8_t> payload(static_cast<size_t>(c.bytes));
      for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 37 + 11);
      s.SetPayload(payload.data(), c.bytes);
      // The carrying rows span CarryingRows() x width x 3 bytes at the start of the reloaded YCC
      // buffer.
      const size_t carried = static_cast<size_t>(s.CarryingRows()) * static_cast<size_t>(c.width) * 3;

      // false asks for the trial, which encodes only the carrying rows.
      s.EncodeJpeg(false);
      // The trial stream counts as whole only when fewer than 16 rows remain below the carrying
      // rows.
      EXPECT_EQ(s.StreamIsWhole(), s.CarryingRows() + 16 >= c.height);
      s.DecodeJpeg();
      const BitArray trialBits = s.ReadBits;
      const std::vector<uint8_t> trialYcc(s.ReloadedYcc.begin(), s.ReloadedYcc.begin() + carried);

      // The default argument encodes the whole picture.
      s.EncodeJpeg();
      EXPECT_TRUE(s.StreamIsWhole());
      std::vector<uint8_t> whole(s.ReloadedYcc.size());
      JpegDecoder decoder;
      // A separate decoder gives a reference that shares no buffer with the carrier.
      decoder.DecodeYcc(s.JpegStream.Data(), s.JpegStream.Size(), c.width, c.height, whole.data());
      s.DecodeJpeg();
      EXPECT_EQ(trialBits, s.ReadBits);
      // The trial decode of the carrying rows must match the whole decode byte for byte, and the
      // carrier's own whole decode must too.
      EXPECT_TRUE(std::equal(trialYcc.begin(), trialYcc.end(), whole.begin()));
      EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + carried, s.ReloadedYcc.begin()));
    }
}

}  // namespace
}  // namespace quarnel
