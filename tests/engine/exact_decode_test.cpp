// The decoder's colour conversion as reproduced by the program, and the luma round trip of single
// blocks, against what libjpeg itself gives for whole pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "picture/codec.h"
#include "picture/ycc.h"
#include "platform/file_io.h"
#include "test_pictures.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;
using testing::PhotoLike;

// Pure, bright and dark colours in small patches, with hard edges: channels clamp at 0 and 255 after
// decoding, where the chroma term pushes them beyond the range.
Bitmap Saturated(int32_t w, int32_t h) {
  Bitmap b;
  b.SetSize(w, h);
  const uint8_t colours[][3] = {{0, 0, 255},   {0, 255, 0},   {255, 0, 0},   {255, 255, 255}, {0, 0, 0},
                                {255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {250, 10, 5},    {3, 8, 252}};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* c = colours[((x / 5) * 7 + (y / 3) * 3 + (x * y) % 3) % 10];
      std::copy(c, c + 3, b.ScanLine(y) + 3 * x);
    }
  return b;
}

// Decodes jpeg both ways; empty string when the pixels agree, otherwise where they first differ.
std::string CompareDecodes(const std::vector<uint8_t>& jpeg) {
  Bitmap bgr;
  JpegDecoder decoder;
  decoder.Decode(jpeg.data(), jpeg.size(), bgr);
  std::vector<uint8_t> ycc(bgr.SizeBytes()), ours(bgr.SizeBytes());
  decoder.DecodeYcc(jpeg.data(), jpeg.size(), bgr.Width(), bgr.Height(), ycc.data());
  YccToBgr(ycc.data(), ours.data(), static_cast<size_t>(bgr.Width()) * bgr.Height());
  const auto diff = std::mismatch(ours.begin(), ours.end(), bgr.Bits());
  if (diff.first == ours.end()) return {};
  const size_t at = static_cast<size_t>(diff.first - ours.begin());
  return "byte " + std::to_string(at) + ": " + std::to_string(*diff.first) + " instead of " +
      std::to_string(*diff.second);
}

std::vector<uint8_t> Encode(const Bitmap& picture, int quality) {
  MemoryStream stream;
  JpegEncoder encoder;
  encoder.Encode(picture, stream, quality);
  return {stream.Data(), stream.Data() + stream.Size()};
}

TEST(YccDecode, ConvertsExactlyAsTheBgrDecode) {
  const Bitmap pictures[] = {PhotoLike(203, 157, 3), Saturated(150, 94), PhotoLike(16, 16, 8)};
  for (const Bitmap& picture : pictures)
    for (int quality : {80, 90, 97, 100})
      EXPECT_EQ(CompareDecodes(Encode(picture, quality)), "")
          << picture.Width() << "x" << picture.Height() << " at quality " << quality;
}

TEST(YccDecode, RefusesWhatIsNotTheExpectedColourPicture) {
  const std::vector<uint8_t> jpeg = Encode(PhotoLike(64, 48), 90);
  std::vector<uint8_t> out(64 * 48 * 3);
  JpegDecoder decoder;
  EXPECT_THROW(decoder.DecodeYcc(jpeg.data(), jpeg.size(), 64, 47, out.data()), PictureError);
  EXPECT_THROW(decoder.DecodeYcc(jpeg.data(), 0, 64, 48, out.data()), PictureError);
  EXPECT_THROW(decoder.DecodeYcc(jpeg.data(), jpeg.size() / 3, 64, 48, out.data()), PictureError);
  // The session is still good after the failures.
  EXPECT_NO_THROW(decoder.DecodeYcc(jpeg.data(), jpeg.size(), 64, 48, out.data()));
}

// The luma blocks of a colour round trip, as the decoder delivered them, against the round trip of
// the same blocks alone, computed from the pixels with the encoder's luma.
void ExpectLumaRoundTripExact(const Bitmap& picture, int quality) {
  const std::vector<uint8_t> jpeg = Encode(picture, quality);
  const int32_t w = picture.Width(), h = picture.Height();
  std::vector<uint8_t> ycc(static_cast<size_t>(w) * h * 3);
  JpegDecoder decoder;
  decoder.DecodeYcc(jpeg.data(), jpeg.size(), w, h, ycc.data());
  std::vector<uint8_t> blocks, decoded;
  for (int32_t by = 0; by + 8 <= h; by += 8)
    for (int32_t bx = 0; bx + 8 <= w; bx += 8)
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          const uint8_t* p = picture.ScanLine(by + y) + 3 * (bx + x);
          blocks.push_back(static_cast<uint8_t>(EncoderLuma(p[0], p[1], p[2])));
          decoded.push_back(ycc[(static_cast<size_t>(by + y) * w + bx + x) * 3]);
        }
  std::vector<uint8_t> out(blocks.size());
  LumaBlockRoundTrip roundTrip;
  roundTrip.Run(blocks.data(), blocks.size() / 64, quality, out.data());
  size_t wrong = 0;
  for (size_t i = 0; i < out.size(); ++i) wrong += out[i] != decoded[i];
  EXPECT_EQ(wrong, 0u) << "of " << out.size() << " samples, " << w << "x" << h << " at quality " << quality;
}

TEST(LumaBlockRoundTrip, GivesTheColourRoundTripsLumaBlockForBlock) {
  const Bitmap pictures[] = {PhotoLike(208, 144, 5), Saturated(96, 80)};
  for (const Bitmap& picture : pictures)
    for (int quality : {80, 85, 90, 95, 100}) ExpectLumaRoundTripExact(picture, quality);
}

TEST(LumaBlockRoundTrip, KeepsBlocksApartAndTheSessionReusable) {
  // 70 blocks fill more than one strip row; each must come back from its own place.
  std::vector<uint8_t> blocks(70 * 64);
  for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<uint8_t>((i / 64) * 3 + (i % 64 == 9 ? 40 : 0));
  LumaBlockRoundTrip roundTrip;
  std::vector<uint8_t> once(blocks.size()), alone(64);
  roundTrip.Run(blocks.data(), 70, 100, once.data());
  for (size_t b : {0u, 63u, 64u, 69u}) {
    roundTrip.Run(blocks.data() + 64 * b, 1, 100, alone.data());
    EXPECT_TRUE(std::equal(alone.begin(), alone.end(), once.begin() + 64 * b)) << "block " << b;
    EXPECT_NEAR(once[64 * b], blocks[64 * b], 2) << "block " << b;
  }
}

// Every colour JPEG under a folder named by an environment variable, decoded both ways, and (for
// photographs) the program's own encode of it at quality 85 with its luma blocks.
void SweepFolder(const char* variable, bool ownEncodes) {
  const char* root = std::getenv(variable);
  if (!root || !*root) GTEST_SKIP() << variable << " is not set";
  int compared = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file()) continue;
    if (ext == ".jpg" || ext == ".jpeg") {
      const std::vector<uint8_t> bytes = ReadWholeFile(FromUtf8(entry.path().string()), size_t{1} << 28);
      std::string result;
      try {
        result = CompareDecodes(bytes);
      } catch (const PictureError&) {
        continue;  // not a colour picture this library decodes
      }
      EXPECT_EQ(result, "") << entry.path();
      ++compared;
    }
    if (ownEncodes && (ext == ".jpg" || ext == ".png")) {
      Bitmap picture;
      if (!LoadPictureFile(picture, FromUtf8(entry.path().string()))) continue;
      EXPECT_EQ(CompareDecodes(Encode(picture, 85)), "") << entry.path() << " encoded at 85";
      ExpectLumaRoundTripExact(picture, 85);
    }
  }
  std::cout << "[ compared ] " << compared << " JPEG files under " << root << "\n";
  EXPECT_GT(compared, 0);
}

TEST(YccDecode, MatchesOnTheCorpora) { SweepFolder("QUARNEL_CORPORA", false); }

TEST(YccDecode, MatchesOnThePhotographs) { SweepFolder("QUARNEL_PHOTOS", true); }

}  // namespace
}  // namespace quarnel
