/*
 * Tests the hide and reveal commands end to end on a real photo. The fixture copies a key file
 * into a temporary folder, loads a photo as the hide carrier and fills a hide request. Hide then
 * runs CheckHideRequest, PrepareHide and the embed loop to write a JPEG, and Reveal loads that
 * file from disk into a second carrier and calls RevealSecret. The same KeyFile and Cryptor
 * objects are passed to both steps. Further tests cover the order of request checks, refusals on a
 * damaged key, a changed data file or a plain photo, stored file names and how revealed files are
 * written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "carrier/random.h"
#include "payload/container.h"
#include "payload/hide_command.h"
#include "payload/messages.h"
#include "payload/reveal_command.h"
#include "platform/file_io.h"
#include "settings/settings.h"
#include "payload_test_util.h"
#include "test_pictures.h"
#include "worker/embed_loop.h"

namespace quarnel {
namespace {

using testing::TempDir;

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector, because the
// stream iterator starts at its end.
std::vector<uint8_t> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Writes through the program's own atomic writer, taking the path as UTF-8.
void Spit(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteFileAtomically(FromUtf8(path), bytes.data(), bytes.size());
}

// A failed load is only a non-fatal expectation naming the file, so the possibly empty bitmap is
// still returned and the test goes on.
Bitmap Photo(const char* name) {
  Bitmap b;
  const bool ok = LoadPictureFile(b, FromUtf8(std::string(QUARNEL_TEST_DATA_DIR) + "/photos/" + name));
  EXPECT_TRUE(ok) << name;
  return b;
}

// Everything one hide and one reveal need, with a copy of the key file in a temporary folder.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Seeded before anything else, so whatever draws from the random source repeats from run to
    // run.
    SetRandomSeed(7);
    keyPath = FromUtf8(dir.Path("secret.key"));
    // The shipped key file, so that every run enciphers alike and embeds the same bits.
    std::filesystem::copy_file(testing::ExecutableDir() + "/secret.key", dir.Path("secret.key"));
    hideCarrier.LoadBitmap(Photo("ladybird.jpg"));
    request.sourceImageLoaded = true;
    // Read after LoadBitmap, so the request carries the capacity of the loaded photo.
    request.carrierCapacity = hideCarrier.Capacity;
    request.keyFilePath = keyPath;
    request.password = DefaultPasswordText;
  }

  // Runs the hide road to a written picture; returns the check's or preparation's message.
  Text Hide(const std::string& outName) {
    uint32_t size = 0;
    // The check fills size with the container size, and PrepareHide receives that same number; a
    // data file whose length changes between the two calls is refused.
    Text m = CheckHideRequest(request, size);
    if (!m.empty()) return m;
    m = PrepareHide(request, size, FromUtf8(dir.Path(outName)), keys, cryptor, hideCarrier);
    if (!m.empty()) return m;
    // A failed embed is recorded here, but Hide still returns an empty message, so callers that
    // assert on the message do not see it.
    EXPECT_EQ(RunEmbedLoop(hideCarrier, {}).outcome, EmbedOutcome::Succeeded);
    return Text();
  }

  RevealResult Reveal(const std::string& picture, const Text& password) {
    Bitmap b;
    // The picture is read back from disk into a separate carrier, so the reveal sees only what the
    // written file holds.
    EXPECT_TRUE(LoadPictureFile(b, FromUtf8(dir.Path(picture))));
    revealCarrier.LoadBitmap(b);
    return RevealSecret(true, revealCarrier, password, keyPath, keys, cryptor);
  }

  TempDir dir;
  Text keyPath;
  KeyFile keys;
  Cryptor cryptor;
  Carrier hideCarrier;
  Carrier revealCarrier;
  HideRequest request;
};

TEST_F(Commands, TextRoundTripWithCyrillicAndLineBreaks) {
  request.text = u"Привет, мир!\r\nВторая строка\r\n\r\nёЁ 😀";
  ASSERT_EQ(Hide("out"), u"");
  // Hide was given "out" with no extension; the carrier's file name ends in .jpg.
  EXPECT_EQ(hideCarrier.FileName, FromUtf8(dir.Path("out.jpg")));
  const RevealResult r = Reveal("out.jpg", DefaultPasswordText);
  ASSERT_EQ(r.kind, RevealResult::TextSecret) << ToUtf8(r.message);
  EXPECT_EQ(r.text, request.text);
  // Again, on the same picture: the same answer.
  EXPECT_EQ(Reveal("out.jpg", DefaultPasswordText).text, request.text);
  // A different password on the same picture is refused with WrongKey rather than giving wrong
  // text.
  const RevealResult wrong = Reveal("out.jpg", u"другой пароль");
  EXPECT_EQ(wrong.kind, RevealResult::Refused);
  EXPECT_EQ(wrong.message, msg::WrongKey);
}

TEST_F(Commands, FileRoundTripsAndEmptyFile) {
  // Both an empty file and a 57-byte one must come back; bytes follow i * 37 + 1 modulo 256, so
  // byte 1 is 38 and byte 7 is 4.
  for (const size_t size : {size_t{0}, size_t{57}}) {
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 37 + 1);
    Spit(dir.Path("данные.bin"), data);
    request.page = SecretPage::File;
    request.dataFilePath = FromUtf8(dir.Path("данные.bin"));
    ASSERT_EQ(Hide("file.jpg"), u"");
    const RevealResult r = Reveal("file.jpg", DefaultPasswordText);
    ASSERT_EQ(r.kind, RevealResult::FileSecret) << ToUtf8(r.message);
    // The proposed name keeps the stored Cyrillic name without its folder.
    EXPECT_EQ(r.proposedName, u"данные.bin");
    EXPECT_EQ(r.data, data);
  }
}

TEST_F(Commands, EmptyPasswordKeysWithTheNoPasswordPhrase) {
  request.text = u"без пароля";
  request.password = u"";
  ASSERT_EQ(Hide("np.jpg"), u"");
  EXPECT_EQ(Reveal("np.jpg", u"").text, request.text);
  // The empty password and the no-password phrase open the same secret.
  EXPECT_EQ(Reveal("np.jpg", FromUtf8(NoPasswordPhrase)).text, request.text);
}

TEST_F(Commands, ContainerExactlyAtCapacityIsAcceptedOneMoreRefused) {
  // A text of n units costs 2n + 11 bytes; pick an odd capacity remainder with a file instead.
  const int32_t capacity = hideCarrier.Capacity;
  const Text name = u"x";
  // A file container costs 6 + 2m + n bytes for a name of m units and n data bytes, so with the
  // one-unit name "x" the data may be capacity - 8 bytes; a capacity of 1000 gives 992.
  const size_t fits = static_cast<size_t>(capacity) - 2 * name.size() - 6;
  Spit(dir.Path("x"), std::vector<uint8_t>(fits, 0xAB));
  request.page = SecretPage::File;
  request.dataFilePath = FromUtf8(dir.Path("x"));
  ASSERT_EQ(Hide("full.jpg"), u"");
  const RevealResult r = Reveal("full.jpg", DefaultPasswordText);
  ASSERT_EQ(r.kind, RevealResult::FileSecret);
  EXPECT_EQ(r.data.size(), fits);
  // The same request is checked again; the file now holds one byte more, so the reported size is
  // capacity + 1.
  Spit(dir.Path("x"), std::vector<uint8_t>(fits + 1, 0xAB));
  uint32_t size = 0;
  EXPECT_EQ(CheckHideRequest(request, size), msg::TooLarge);
  EXPECT_EQ(size, static_cast<uint32_t>(capacity) + 1);
}

TEST_F(Commands, ChecksComeInTheirOrder) {
  HideRequest r = request;
  r.sourceImageLoaded = false;
  // Both the picture and the text are missing, yet only the picture is reported.
  r.text.clear();
  uint32_t size = 0;
  EXPECT_EQ(CheckHideRequest(r, size), msg::NoSourcePicture);
  r.sourceImageLoaded = true;
  EXPECT_EQ(CheckHideRequest(r, size), msg::EmptyText);
  r.page = SecretPage::File;
  EXPECT_EQ(CheckHideRequest(r, size), msg::NoDataFile);
  r.dataFilePath = FromUtf8(dir.Path("nothing-here"));
  EXPECT_EQ(CheckHideRequest(r, size), msg::DataFileMissing);
  // A directory is not a data file.
  r.dataFilePath = FromUtf8(dir.Path());
  EXPECT_EQ(CheckHideRequest(r, size), msg::DataFileMissing);
  // The key file is reported before the size.
  r.page = SecretPage::Text;
  r.text = Text(5000, u'я');
  r.keyFilePath = FromUtf8(dir.Path("no.key"));
  EXPECT_EQ(CheckHideRequest(r, size), msg::KeyFileMissing);
  r.keyFilePath = keyPath;
  EXPECT_EQ(CheckHideRequest(r, size), msg::TooLarge);
  // 5000 units cost 2 * 5000 + 11 = 10011 bytes, which exceeds this photo's capacity.
  EXPECT_EQ(size, 2 * 5000u + 11);
  // Only the active page counts: a text is ignored on the file page and a file on the text page.
  r.page = SecretPage::Text;
  r.text = u"ok";
  r.dataFilePath = u"";
  EXPECT_EQ(CheckHideRequest(r, size), u"");
  // "ok" is 2 units: 2 * 2 + 11 = 15.
  EXPECT_EQ(size, 15u);
}

TEST_F(Commands, DamagedKeyOrChangedDataFileSetsNoPayload) {
  request.text = u"секрет";
  uint32_t size = 0;
  ASSERT_EQ(CheckHideRequest(request, size), u"");
  std::vector<uint8_t> key = Slurp(dir.Path("secret.key"));
  // One bit of the key file is flipped after the check passed, so PrepareHide is the step that
  // finds the damage.
  key[10] ^= 0x01;
  Spit(dir.Path("secret.key"), key);
  EXPECT_EQ(PrepareHide(request, size, u"x", keys, cryptor, hideCarrier), msg::KeyFileDamaged);
  // After the refusal no payload is set on the carrier and the key file holds no rings.
  EXPECT_EQ(hideCarrier.PayloadBytes, 0);
  EXPECT_EQ(keys.RingCount, 0u);

  // Flipping the same bit again restores the key file.
  key[10] ^= 0x01;
  Spit(dir.Path("secret.key"), key);
  Spit(dir.Path("d.bin"), std::vector<uint8_t>(20, 1));
  request.page = SecretPage::File;
  request.dataFilePath = FromUtf8(dir.Path("d.bin"));
  ASSERT_EQ(CheckHideRequest(request, size), u"");
  // The check saw 20 bytes; one byte fewer or one more both count as a changed file.
  for (const size_t changed : {size_t{19}, size_t{21}}) {
    Spit(dir.Path("d.bin"), std::vector<uint8_t>(changed, 1));
    EXPECT_EQ(PrepareHide(request, size, u"x", keys, cryptor, hideCarrier), msg::DataFileChanged) << changed;
    EXPECT_EQ(hideCarrier.PayloadBytes, 0);
  }
}

TEST_F(Commands, RevealRefusals) {
  EXPECT_EQ(RevealSecret(false, revealCarrier, u"", keyPath, keys, cryptor).message, msg::NoSecretPicture);
  // A missing key file is refused before any picture data is read.
  EXPECT_EQ(RevealSecret(true, revealCarrier, u"", u"/nonexistent/secret.key", keys, cryptor).message,
            msg::KeyFileMissing);
  // A photograph that never carried a secret.
  std::filesystem::copy_file(std::string(QUARNEL_TEST_DATA_DIR) + "/photos/dune.jpg", dir.Path("plain.jpg"));
  const RevealResult r = Reveal("plain.jpg", DefaultPasswordText);
  EXPECT_EQ(r.kind, RevealResult::Refused);
  EXPECT_EQ(r.message, msg::WrongKey);
  // A picture too small to hold a length field.
  revealCarrier.LoadBitmap(testing::PhotoLike(40, 40));
  EXPECT_EQ(RevealSecret(true, revealCarrier, u"", keyPath, keys, cryptor).message, msg::WrongKey);
}

TEST(SafeFileName, StoredNamesCannotSteerThePath) {
  struct Case {
    const char16_t* stored;
    const char16_t* proposed;
  } cases[] = {{u"a.txt", u"a.txt"},     {u"C:\\dir\\a.txt", u"a.txt"}, {u"../../etc/passwd", u"passwd"},
               {u"dir/", u"secret.bin"}, {u"", u"secret.bin"},          {u"..", u"secret.bin"},
               {u".", u"secret.bin"},    {u"a\nb\x01.txt", u"ab.txt"},  {u"отчёт.pdf", u"отчёт.pdf"}};
  // Folders in either separator style, "..", "." and empty names never reach the result; names
  // with nothing left fall back to secret.bin, and control characters are dropped.
  for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.stored), c.proposed) << ToUtf8(c.stored);
}

TEST(RevealedFile, ReplacesOnlyWhenAskedAndAtomically) {
  TempDir dir;
  const Text path = FromUtf8(dir.Path("out.bin"));
  WriteRevealedFile(path, {1, 2, 3});
  // With replacing forbidden the write throws and the earlier bytes stay.
  EXPECT_THROW(WriteRevealedFile(path, {9}, false), FileError);
  EXPECT_EQ(Slurp(dir.Path("out.bin")), (std::vector<uint8_t>{1, 2, 3}));
  // Replacing with no data leaves an empty file.
  WriteRevealedFile(path, {});
  EXPECT_TRUE(Slurp(dir.Path("out.bin")).empty());
  EXPECT_THROW(WriteRevealedFile(FromUtf8(dir.Path("no/such/dir/f")), {1}), FileError);
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++files;
  // Only out.bin remains, so neither the refused nor the failed writes left a temporary file
  // behind.
  EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace quarnel
