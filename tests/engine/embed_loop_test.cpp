/*
 * Tests RunEmbedLoop on a synthetic 256 by 192 carrier. The fixture seeds the random source, picks
 * Nudge repair and names a target file, and its hooks count each failure report with the number it
 * carries and each success. Tests set a payload, sometimes mark every pixel as already changed so
 * no repair can help, then check the outcome, the round trips and reports, the written file and
 * that failed, cancelled or unwritable runs leave the folder as it was.
 */
#include "worker/embed_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "carrier/random.h"
#include "platform/file_io.h"
#include "test_pictures.h"

namespace quarnel {
namespace {

using testing::PhotoLike;
using testing::TempDir;

std::vector<uint8_t> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Counts folder entries, which shows whether a run left extra or temporary files.
size_t FilesIn(const std::string& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

class EmbedLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRandomSeed(2024);
    carrier.Strategy = RepairStrategy::Nudge;
    carrier.LoadBitmap(PhotoLike(256, 192));
    carrier.FileName = FromUtf8(dir.Path("out.jpg"));
  }
  TempDir dir;
  Carrier carrier;
  int reports = 0;
  int successes = 0;
  std::vector<int32_t> reported;  // the numbers the loop gave its reports
  void ExpectWholePictureWritten() {
    Bitmap written;
    ASSERT_TRUE(LoadPictureFile(written, carrier.FileName));
    EXPECT_EQ(written.Width(), carrier.Width);
    EXPECT_EQ(written.Height(), carrier.Height);
  }
  // The first slot is the terminated check, empty here and filled by the cancel test; the second
  // receives the running count of failed iterations.
  EmbedHooks hooks{nullptr,
                   [this](int32_t failed) {
                     ++reports;
                     reported.push_back(failed);
                   },
                   [this] { ++successes; }};
};

TEST_F(EmbedLoop, EmptyPayloadSucceedsAtOnceAndWritesTheVerifiedBytes) {
  carrier.SetPayload(nullptr, 0);
  const EmbedResult result = RunEmbedLoop(carrier, hooks);
  EXPECT_EQ(result.outcome, EmbedOutcome::Succeeded);
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(result.failedIterations, 0);
  EXPECT_EQ(result.RoundTrips(), 1);
  // With nothing to hide the first round trip already succeeds, and the file holds exactly the
  // verified JPEG bytes.
  EXPECT_EQ(Slurp(dir.Path("out.jpg")), carrier.JpegStream.Buffer());
  ExpectWholePictureWritten();
}

// The first round trip encodes only the rows that carry bits; when those already read back right, what
// is written is still the whole picture, checked in its own round trip.
TEST_F(EmbedLoop, RightAtTheFirstRoundTripStillWritesTheWholePicture) {
  carrier.SetPayload(std::vector<uint8_t>(2).data(), 2);
  // One encode and decode shows which bits the unchanged picture already yields.
  carrier.EncodeJpeg();
  carrier.DecodeJpeg();
  std::vector<uint8_t> already(2);
  // Packs the first 16 read bits, lowest bit first, into two bytes; bit 9 lands in bit 1 of byte
  // 1.
  for (int i = 0; i < 16; ++i) already[i / 8] |= static_cast<uint8_t>(carrier.ReadBits[i] << (i % 8));
  // Using those bytes as the payload makes the first round trip read back right.
  carrier.SetPayload(already.data(), 2);
  const EmbedResult result = RunEmbedLoop(carrier, hooks);
  EXPECT_EQ(result.outcome, EmbedOutcome::Succeeded);
  EXPECT_EQ(result.RoundTrips(), 1);
  EXPECT_EQ(reports, 0);
  ExpectWholePictureWritten();
}

TEST_F(EmbedLoop, PayloadRoundTripsThroughTheWrittenFile) {
  const std::vector<uint8_t> payload = {0x48, 0x69, 0x00, 0xFF, 0x5A, 0xC3, 0x10, 0x7E, 0x01, 0x80};
  carrier.SetPayload(payload.data(), static_cast<int32_t>(payload.size()));
  const EmbedResult result = RunEmbedLoop(carrier, hooks);
  ASSERT_EQ(result.outcome, EmbedOutcome::Succeeded);
  EXPECT_EQ(reports, result.failedIterations);
  // The reports count up 1, 2, 3 and so on, one per failed iteration.
  for (size_t i = 0; i < reported.size(); ++i) EXPECT_EQ(reported[i], static_cast<int32_t>(i + 1));
  Bitmap written;
  ASSERT_TRUE(LoadPictureFile(written, FromUtf8(dir.Path("out.jpg"))));
  Carrier reader;
  reader.LoadBitmap(written);
  std::vector<uint8_t> back(payload.size());
  reader.ReadBytes(back.data(), static_cast<int32_t>(back.size()));
  EXPECT_EQ(back, payload);
}

TEST_F(EmbedLoop, LimitReachedReportsFiftyTimesAndLeavesExistingFileAlone) {
  const uint8_t payload[] = {0xA5, 0x5A};
  carrier.SetPayload(payload, 2);
  // Every pixel already marked: no repair can change anything, so the bits never come right.
  std::fill(carrier.ModifiedMask.begin(), carrier.ModifiedMask.end(), 1);
  carrier.EncodeJpeg();
  carrier.DecodeJpeg();
  // The test has no meaning if these bits already read back right, so it is skipped.
  if (carrier.ReadBits == carrier.WantedBits) GTEST_SKIP() << "payload happens to read back right";
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  // An existing file must survive a run that never succeeds.
  WriteFileAtomically(carrier.FileName, old.data(), old.size());
  const EmbedResult result = RunEmbedLoop(carrier, hooks);
  EXPECT_EQ(result.outcome, EmbedOutcome::LimitReached);
  EXPECT_EQ(reports, IterationLimit);
  EXPECT_EQ(result.failedIterations, IterationLimit);
  EXPECT_EQ(reported.back(), IterationLimit);
  EXPECT_EQ(successes, 0);
  EXPECT_EQ(Slurp(dir.Path("out.jpg")), old);
  // Still one file: no temporary file is left beside it.
  EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

TEST_F(EmbedLoop, CancelStopsBeforeTheNextIterationAndWritesNothing) {
  const uint8_t payload[] = {0xA5, 0x5A, 0x33};
  carrier.SetPayload(payload, 3);
  std::fill(carrier.ModifiedMask.begin(), carrier.ModifiedMask.end(), 1);
  int asked = 0;
  // The third question answers yes, so two iterations run and report before the loop stops.
  hooks.terminated = [&] { return ++asked > 2; };
  EXPECT_EQ(RunEmbedLoop(carrier, hooks).outcome, EmbedOutcome::Cancelled);
  EXPECT_EQ(reports, 2);
  EXPECT_EQ(FilesIn(dir.Path()), 0u);
}

TEST_F(EmbedLoop, SecondRunStartsFromTheFirstRunsPixels) {
  const uint8_t first[] = {0x12, 0x34, 0x56, 0x78};
  carrier.SetPayload(first, 4);
  ASSERT_EQ(RunEmbedLoop(carrier, hooks).outcome, EmbedOutcome::Succeeded);
  // Copies of the first run's pixels and mask, to compare after the second run.
  const PixelBuffer afterFirst = carrier.WorkingPixels;
  const PixelBuffer maskFirst = carrier.ModifiedMask;
  const uint8_t second[] = {0x87, 0x65, 0x43, 0x21};
  carrier.SetPayload(second, 4);
  ASSERT_EQ(RunEmbedLoop(carrier, hooks).outcome, EmbedOutcome::Succeeded);
  // The mask holds three bytes per pixel; each pixel marked by the first run must keep all three
  // channel values in the second.
  for (size_t i = 0; i < maskFirst.size(); i += 3) {
    if (!maskFirst[i]) continue;
    for (int k = 0; k < 3; ++k) ASSERT_EQ(carrier.WorkingPixels[i + k], afterFirst[i + k]) << i;
  }
}

TEST_F(EmbedLoop, UnwritableTargetThrowsAndLeavesNothing) {
  carrier.SetPayload(nullptr, 0);
  // The folder does not exist, so the final write fails.
  carrier.FileName = FromUtf8(dir.Path("missing-folder/out.jpg"));
  // The write error is thrown out of the loop, the success hook is never called and nothing is
  // created.
  EXPECT_THROW(RunEmbedLoop(carrier, hooks).outcome, FileError);
  EXPECT_EQ(successes, 0);
  EXPECT_EQ(FilesIn(dir.Path()), 0u);
}

TEST_F(EmbedLoop, PayloadBeyondTheBlocksIsRefused) {
  // One byte more than the capacity is refused with PictureError rather than embedded in part.
  std::vector<uint8_t> big(static_cast<size_t>(carrier.Capacity) + 1, 0x55);
  carrier.SetPayload(big.data(), static_cast<int32_t>(big.size()));
  EXPECT_THROW(RunEmbedLoop(carrier, hooks).outcome, PictureError);
}

}  // namespace
}  // namespace quarnel
