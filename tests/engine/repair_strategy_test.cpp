#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "carrier/carrier.h"
#include "carrier/random.h"
#include "test_pictures.h"
#include "worker/embed_loop.h"

namespace quarnel {
namespace {

using testing::PhotoLike;
using testing::TempDir;
using testing::WrongBits;

// A carrier at quality on picture, with every block in use and the first round trip done.
void Charge(Carrier& s, const Bitmap& picture, int quality) {
  s.Strategy = RepairStrategy::Shift;
  s.Quality = quality;
  s.LoadBitmap(picture);
  std::vector<uint8_t> payload(static_cast<size_t>(s.Capacity));
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 151 + 7);
  s.SetPayload(payload.data(), s.Capacity);
  s.EncodeJpeg();
  s.DecodeJpeg();
}

// Every change lies in the 8 × 8 area of a block that read back wrong and moves blue, green and red
// of a pixel by the same small amount, wrapping nothing around 0 or 255; or, in a block that cannot
// move evenly, it is the single-pixel fallback: at most three pixels, each marked.
void ExpectShiftLayout(const Carrier& s, const PixelBuffer& before, const BitArray& readBefore) {
  std::vector<int> changed(static_cast<size_t>(s.PayloadBits)), uneven(changed.size());
  for (int32_t y = 0; y < s.Height; ++y) {
    for (int32_t x = 0; x < s.Width; ++x) {
      const size_t p = (static_cast<size_t>(y) * s.Width + x) * 3;
      const int d0 = s.WorkingPixels[p] - before[p];
      const int d1 = s.WorkingPixels[p + 1] - before[p + 1];
      const int d2 = s.WorkingPixels[p + 2] - before[p + 2];
      if (d0 == 0 && d1 == 0 && d2 == 0) continue;
      const int32_t block = (y / 16) * s.Columns + x / 16;
      ASSERT_TRUE(x % 16 < 8 && y % 16 < 8 && x / 16 < s.Columns && y / 16 < s.Rows) << x << "," << y;
      ASSERT_LT(block, s.PayloadBits);
      ASSERT_NE(readBefore[block], s.WantedBits[block]) << "block " << block << " was right";
      ASSERT_EQ(s.ModifiedMask[p], 1) << x << "," << y;
      ++changed[block];
      if (d0 == d1 && d1 == d2) {
        ASSERT_LE(std::abs(d0), 4) << x << "," << y;
      } else {
        ++uneven[block];
      }
    }
  }
  for (size_t b = 0; b < changed.size(); ++b) {
    if (uneven[b]) {
      EXPECT_LE(changed[b], 3) << "block " << b << " mixes a shift with single pixels";
    }
  }
}

TEST(ShiftRepair, AllRightChangesNothing) {
  Carrier s;
  Charge(s, PhotoLike(128, 96), 90);
  s.ReadBits = s.WantedBits;
  const PixelBuffer before = s.WorkingPixels;
  EXPECT_TRUE(s.RepairPass());
  EXPECT_EQ(s.WorkingPixels, before);
  EXPECT_EQ(std::count(s.ModifiedMask.begin(), s.ModifiedMask.end(), 1), 0);
}

// Pictures near the ends of the range: a shift must not clip a channel, which would move the chroma.
TEST(ShiftRepair, ChangesOnlyWrongAreasEquallyOnAllChannels) {
  struct Case {
    const char* name;
    int quality;
    uint8_t lo, hi;  // the picture's values squeezed into lo..hi
  } cases[] = {{"photo", 80, 0, 255},
               {"photo", 100, 0, 255},
               {"near black", 90, 0, 3},
               {"near white", 90, 252, 255},
               {"both ends", 85, 0, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap pic = PhotoLike(160, 112, 3);
    for (size_t i = 0; i < pic.SizeBytes(); ++i) {
      uint8_t& v = pic.Bits()[i];
      v = static_cast<uint8_t>(c.lo + v * (c.hi - c.lo) / 255);
      if (std::string(c.name) == "both ends" && (i / 3) % 7 == 0) v = (i % 2) ? 255 : 0;
    }
    Carrier s;
    Charge(s, pic, c.quality);
    ASSERT_GT(WrongBits(s), 0);
    const PixelBuffer before = s.WorkingPixels;
    const BitArray readBefore = s.ReadBits;
    EXPECT_FALSE(s.RepairPass());
    ExpectShiftLayout(s, before, readBefore);
    EXPECT_EQ(s.SourcePixels, PixelBuffer(pic.Bits(), pic.Bits() + pic.SizeBytes()));
  }
}

// The shift is chosen from a prediction of the decoded sum: one pass mends nearly every wrong block.
TEST(ShiftRepair, OnePassMendsAlmostEveryBlock) {
  for (int quality : {80, 90, 100}) {
    SCOPED_TRACE(quality);
    Carrier s;
    Charge(s, PhotoLike(320, 240, 5), quality);
    const int before = WrongBits(s);
    ASSERT_GT(before, 50);
    s.RepairPass();
    s.EncodeJpeg();
    s.DecodeJpeg();
    EXPECT_LE(WrongBits(s), before / 20) << "of " << before;
  }
}

// A block whose every pixel has a channel at 0 and one at 255 cannot move evenly: single pixels then.
TEST(ShiftRepair, BlockThatCannotShiftFallsBackToSinglePixels) {
  Bitmap pic = PhotoLike(64, 32);  // 4 × 2 blocks, one byte
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      uint8_t* px = pic.ScanLine(y) + x * 3;
      px[0] = 0, px[1] = static_cast<uint8_t>(40 + 9 * x + y), px[2] = 255;
    }
  }
  Carrier s;
  s.Strategy = RepairStrategy::Shift;
  s.LoadBitmap(pic);
  const uint8_t payload[] = {0x5A};
  s.SetPayload(payload, 1);
  s.EncodeJpeg();
  s.DecodeJpeg();
  s.ReadBits = s.WantedBits;
  s.ReadBits[0] ^= 1;  // only block 0 wrong
  SetRandomSeed(5);
  EXPECT_FALSE(s.RepairPass());
  int changed = 0;
  for (size_t i = 0; i < s.WorkingPixels.size(); i += 3) {
    if (std::equal(&s.WorkingPixels[i], &s.WorkingPixels[i] + 3, &s.SourcePixels[i])) continue;
    ++changed;
    EXPECT_EQ(s.ModifiedMask[i], 1);
    const size_t px = i / 3;
    EXPECT_TRUE(px % 64 < 8 && px / 64 < 8) << px;
  }
  EXPECT_GE(changed, 1);
  EXPECT_LE(changed, 3);
}

class ShiftEmbed : public ::testing::TestWithParam<int> {};

// The whole loop at the ends of the quality range, with every block carrying a bit, and the secret
// read back out of the written file.
TEST_P(ShiftEmbed, FullCapacityRoundTripsThroughTheFile) {
  Bitmap photo;
  ASSERT_TRUE(LoadPictureFile(photo, FromUtf8(std::string(QUARNEL_TEST_DATA_DIR) + "/photos/ladybird.jpg")));
  ASSERT_EQ(photo.Width(), 960);
  TempDir dir;
  Carrier carrier;
  carrier.Strategy = RepairStrategy::Shift;
  carrier.LoadBitmap(photo);
  carrier.Quality = GetParam();
  carrier.FileName = FromUtf8(dir.File("out.jpg"));
  std::vector<uint8_t> payload(static_cast<size_t>(carrier.Capacity));
  uint32_t state = 42;
  for (auto& b : payload) b = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
  carrier.SetPayload(payload.data(), carrier.Capacity);
  SetRandomSeed(11);
  const EmbedResult result = RunEmbedLoop(carrier, EmbedHooks{});
  ASSERT_EQ(result.outcome, EmbedOutcome::Succeeded);
  EXPECT_LT(result.failedIterations, 10);

  Bitmap written;
  ASSERT_TRUE(LoadPictureFile(written, carrier.FileName));
  Carrier reader;
  reader.LoadBitmap(written);
  std::vector<uint8_t> back(payload.size());
  reader.ReadBytes(back.data(), static_cast<int32_t>(back.size()));
  EXPECT_EQ(back, payload);
}

INSTANTIATE_TEST_SUITE_P(Qualities, ShiftEmbed, ::testing::Values(80, 100));

}  // namespace
}  // namespace quarnel
