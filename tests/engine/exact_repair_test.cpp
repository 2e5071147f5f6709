#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "carrier/carrier.h"
#include "carrier/random.h"
#include "picture/codec.h"
#include "test_pictures.h"
#include "worker/embed_loop.h"

namespace quarnel {
namespace {

using testing::PhotoLike;
using testing::TempDir;
using testing::WrongBits;

Bitmap Ladybird() {
  Bitmap photo;
  EXPECT_TRUE(LoadPictureFile(photo, FromUtf8(std::string(QUARNEL_TEST_DATA_DIR) + "/photos/ladybird.jpg")));
  return photo;
}

// The photo-like picture squeezed into lo..hi; with spikes, every seventh pixel at 0 or 255.
Bitmap Squeezed(uint8_t lo, uint8_t hi, bool spikes) {
  Bitmap pic = PhotoLike(192, 128, 3);
  for (size_t i = 0; i < pic.SizeBytes(); ++i) {
    uint8_t& v = pic.Bits()[i];
    v = static_cast<uint8_t>(lo + v * (hi - lo) / 255);
    if (spikes && (i / 3) % 7 == 0) v = (i % 2) ? 255 : 0;
  }
  return pic;
}

// Bands of pure colours and grey, 24 pixels high, crossing the blocks: a pure colour has a channel at
// 0 and one at 255, so only a change that moves the chroma can mend its blocks.
Bitmap PureBands() {
  Bitmap pic = PhotoLike(176, 144, 9);
  const uint8_t colours[][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 255, 255}, {255, 0, 255}, {128, 128, 128}};
  for (int32_t y = 0; y < pic.Height(); ++y)
    for (int32_t x = 0; x < pic.Width(); ++x) {
      if ((x / 40) % 2) continue;  // photo-like columns between the bands
      const uint8_t* c = colours[(y / 24) % 6];
      std::copy(c, c + 3, pic.ScanLine(y) + 3 * x);
    }
  return pic;
}

std::vector<uint8_t> Payload(size_t n) {
  std::vector<uint8_t> payload(n);
  uint32_t state = 42;
  for (auto& b : payload) b = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
  return payload;
}

// Every block carrying a bit, the first (plain) round trip done.
void Charge(Carrier& s, const Bitmap& picture, int quality) {
  s.Strategy = RepairStrategy::Exact;
  s.Quality = quality;
  s.LoadBitmap(picture);
  const std::vector<uint8_t> payload = Payload(static_cast<size_t>(s.Capacity));
  s.SetPayload(payload.data(), s.Capacity);
  s.EncodeJpeg();
  s.DecodeJpeg();
}

// Every change lies in the top-left 8 × 8 area of a block that read back wrong and moves blue, green
// and red of a pixel by the same small amount, wrapping nothing.
void ExpectEqualChannelChanges(const Carrier& s, const PixelBuffer& before, const BitArray& readBefore) {
  for (int32_t y = 0; y < s.Height; ++y)
    for (int32_t x = 0; x < s.Width; ++x) {
      const size_t p = (static_cast<size_t>(y) * s.Width + x) * 3;
      const int d[3] = {s.WorkingPixels[p] - before[p], s.WorkingPixels[p + 1] - before[p + 1],
                        s.WorkingPixels[p + 2] - before[p + 2]};
      if (d[0] == 0 && d[1] == 0 && d[2] == 0) continue;
      const int32_t block = (y / 16) * s.Columns + x / 16;
      ASSERT_TRUE(x % 16 < 8 && y % 16 < 8 && x / 16 < s.Columns && y / 16 < s.Rows) << x << "," << y;
      ASSERT_LT(block, s.PayloadBits);
      ASSERT_NE(readBefore[block], s.WantedBits[block]) << "block " << block << " was right";
      // Equal on the channels, or (for a pure colour) equal where no channel is held at 0 or 255.
      const int step = d[0] != 0 ? d[0] : d[1] != 0 ? d[1] : d[2];
      for (int k = 0; k < 3; ++k) {
        const int held = step > 0 ? 255 : 0;
        ASSERT_TRUE(d[k] == step || (d[k] != step && s.WorkingPixels[p + k] == held)) << x << "," << y;
      }
      ASSERT_LE(std::abs(step), 8) << x << "," << y;
      ASSERT_EQ(s.ModifiedMask[p], 1);
    }
}

// One repair pass, and the next round trip reads every bit right with every sum as predicted: the
// prediction includes channels that the decoder clamps at 0 or 255.
TEST(ExactRepair, OnePassMendsEveryBlockAsPredicted) {
  struct Case {
    const char* name;
    Bitmap picture;
    int passes;
  } cases[] = {{"photo", PhotoLike(320, 240, 5), 1},         {"near black", Squeezed(0, 6, false), 1},
               {"near white", Squeezed(249, 255, false), 1}, {"clamped spikes", Squeezed(0, 255, true), 1},
               {"pure colour bands", PureBands(), 2},        {"ladybird", Ladybird(), 1}};
  for (const Case& c : cases) {
    for (int quality : {80, 85, 90, 95, 100}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(quality));
      SetRandomSeed(static_cast<uint32_t>(quality));
      Carrier s;
      Charge(s, c.picture, quality);
      ASSERT_GT(WrongBits(s), 0);
      const PixelBuffer before = s.WorkingPixels;
      const BitArray readBefore = s.ReadBits;
      EXPECT_FALSE(s.RepairPass());
      ExpectEqualChannelChanges(s, before, readBefore);
      // A pure colour's block may need a second pass, when every clamped change within reach would
      // flip a neighbour too.
      int passes = 1;
      for (s.EncodeJpeg(), s.DecodeJpeg(); !s.RepairPass() && passes < 5; s.EncodeJpeg(), s.DecodeJpeg()) ++passes;
      EXPECT_EQ(WrongBits(s), 0);
      EXPECT_LE(passes, c.passes);
      EXPECT_GT(s.PredictedBlocks, 0);
      EXPECT_EQ(s.PredictedRight, s.PredictedBlocks);
    }
  }
}

TEST(ExactRepair, AllRightChangesNothing) {
  Carrier s;
  Charge(s, PhotoLike(128, 96), 90);
  s.ReadBits = s.WantedBits;
  const PixelBuffer before = s.WorkingPixels;
  EXPECT_TRUE(s.RepairPass());
  EXPECT_EQ(s.WorkingPixels, before);
  EXPECT_EQ(s.PredictedBlocks, 0);
}

// Two-sample chi-square of the residues of every block's top-left 8 × 8 sum against the other three
// quadrants' pooled, as anyone can compute from a picture.
double ResidueChiSquare(const Bitmap& picture) {
  double top[10] = {0}, others[10] = {0};
  for (int32_t r = 0; r < picture.Height() / 16; ++r)
    for (int32_t c = 0; c < picture.Width() / 16; ++c)
      for (int q = 0; q < 4; ++q) {
        int s = 0;
        for (int y = 0; y < 8; ++y) {
          const uint8_t* row = picture.ScanLine(16 * r + 8 * (q / 2) + y) + 3 * (16 * c + 8 * (q % 2));
          for (int x = 0; x < 24; ++x) s += row[x];
        }
        (q == 0 ? top : others)[s % 10] += 1;
      }
  double n1 = 0, n2 = 0, chi2 = 0;
  for (int i = 0; i < 10; ++i) n1 += top[i], n2 += others[i];
  for (int i = 0; i < 10; ++i) {
    if (top[i] + others[i] == 0) continue;
    const double d = std::sqrt(n2 / n1) * top[i] - std::sqrt(n1 / n2) * others[i];
    chi2 += d * d / (top[i] + others[i]);
  }
  return chi2;
}

// The whole loop by default: one repair, one verifying round trip, the secret back out of the file,
// and the top-left residues spread like the rest of the picture's (the 0.99 quantile of chi-square
// with 9 degrees of freedom is 21.67), where aiming at the middle of each half stands out.
TEST(ExactRepair, FullCapacityInTwoRoundTripsWithoutAResidueTrace) {
  const Bitmap photo = Ladybird();
  for (int quality : {80, 90, 100}) {
    SCOPED_TRACE(quality);
    TempDir dir;
    Carrier carrier;
    EXPECT_EQ(carrier.Strategy, RepairStrategy::Exact) << "the default";
    carrier.LoadBitmap(photo);
    carrier.Quality = quality;
    carrier.FileName = FromUtf8(dir.File("out.jpg"));
    const std::vector<uint8_t> payload = Payload(static_cast<size_t>(carrier.Capacity));
    carrier.SetPayload(payload.data(), carrier.Capacity);
    SetRandomSeed(11);
    const EmbedResult result = RunEmbedLoop(carrier, EmbedHooks{});
    ASSERT_EQ(result.outcome, EmbedOutcome::Succeeded);
    EXPECT_EQ(result.RoundTrips(), 2);

    Bitmap written;
    ASSERT_TRUE(LoadPictureFile(written, carrier.FileName));
    Carrier reader;
    reader.LoadBitmap(written);
    std::vector<uint8_t> back(payload.size());
    reader.ReadBytes(back.data(), static_cast<int32_t>(back.size()));
    EXPECT_EQ(back, payload);
    EXPECT_LT(ResidueChiSquare(written), 21.67);
  }
}

}  // namespace
}  // namespace quarnel
