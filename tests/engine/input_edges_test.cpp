// Where bytes come in and go out of the engine: password keying, text files, file names as bytes,
// the writer's targets and temporaries, stored names, and pictures that end early.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "carrier/random.h"
#include "payload/ansi_best_fit.h"
#include "payload/container.h"
#include "payload/hide_command.h"
#include "payload/messages.h"
#include "payload/reveal_command.h"
#include "payload/text_encoding.h"
#include "picture/codec.h"
#include "picture/picture_readers.h"
#include "platform/file_io.h"
#include "platform/memory_stream.h"
#include "settings/settings.h"
#include "payload_test_util.h"
#include "test_pictures.h"
#include "worker/embed_loop.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::TempDir;

// Reads the whole file as raw bytes; a missing file gives an empty result because the stream fails
// on the first read.
Bytes Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Copies the view byte for byte, so a view built with an explicit length keeps any NUL inside it,
// as the "NUL inside" text-file case needs.
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// --- Keying: the best-fit letters of windows-1251 ------------------------------------------------

TEST(BestFit1251, OneRowPerGroupOfThePublishedTable) {
  struct Row {
    const char* group;
    char32_t from;
    unsigned char to;
  } rows[] = {
      {"Latin-1 capitals", 0x00C0, 'A'}, {"Latin-1 capitals", 0x00D8, 'O'}, {"Latin-1 capitals", 0x00DD, 'Y'},
      {"Latin-1 small", 0x00E9, 'e'},    {"Latin-1 small", 0x00FC, 'u'},    {"Latin-1 small", 0x00FF, 'y'},
      {"Latin Extended-A", 0x0100, 'A'}, {"Latin Extended-A", 0x0107, 'c'}, {"Latin Extended-A", 0x0130, 'I'},
      {"Latin Extended-A", 0x0142, 'l'}, {"Latin Extended-A", 0x0178, 'Y'}, {"Latin Extended-A", 0x017E, 'z'},
      {"Latin Extended-B", 0x0180, 'b'}, {"Latin Extended-B", 0x01B0, 'u'}, {"Latin Extended-B", 0x01F0, 'j'},
      {"punctuation", 0x203C, '!'},      {"arrows", 0x2190, '<'},           {"arrows", 0x2193, 'v'},
      {"arrows", 0x21A8, 0xA6},          {"mathematics", 0x2219, 0x95},     {"mathematics", 0x221A, 'v'},
      {"box drawing", 0x2500, '-'},      {"box drawing", 0x2553, 0xE3},     {"box drawing", 0x256C, '+'},
      {"blocks", 0x2588, '-'},           {"blocks", 0x2590, 0xA6},          {"shapes", 0x25BC, 0xA1},
      {"symbols", 0x263A, 'O'},          {"symbols", 0x266B, 'd'},          {"fullwidth", 0xFF01, '!'},
      {"fullwidth", 0xFF21, 'A'},        {"fullwidth", 0xFF5E, '~'},        {"C1 control kept", 0x0098, 0x98},
  };
  // Each row is asserted first, so a character with no best fit stops that row before its byte is
  // compared.
  for (const Row& r : rows) {
    const auto fit = BestFit1251(r.from);
    ASSERT_TRUE(fit.has_value()) << r.group << " U+" << std::hex << static_cast<uint32_t>(r.from);
    EXPECT_EQ(*fit, r.to) << r.group << " U+" << std::hex << static_cast<uint32_t>(r.from);
  }
  // Gaps of the table and characters without a look-alike: no best fit, so '?'.
  for (const char32_t none : {char32_t{0x00C6}, char32_t{0x00D0}, char32_t{0x00DF}, char32_t{0x0131}, char32_t{0x03A9},
                              char32_t{0x4E2D}, char32_t{0xFF5F}, char32_t{0x1F600}}) {
    EXPECT_FALSE(BestFit1251(none).has_value()) << std::hex << static_cast<uint32_t>(none);
  }
}

TEST(BestFit1251, CharactersOfTheCodePageKeyWithTheirOwnBytes) {
  // The keying bytes of every character windows-1251 holds are a format: they must not move.
  iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1251");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  int checked = 0;
  // The loop covers 0x20 through 0xFF, 224 byte values; with 0x98 skipped as undefined, 223
  // remain, which is the count asserted at the end.
  for (int b = 0x20; b <= 0xFF; ++b) {
    char in = static_cast<char>(b);
    char out[4];
    char* ip = &in;
    char* op = out;
    size_t il = 1, ol = sizeof out;
    // Calling iconv with all-null arguments resets the converter's state, so a failed byte cannot
    // affect the next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) continue;  // 0x98 is undefined there
    // The two output bytes are little-endian, low byte first, so they are joined into one UTF-16
    // code unit before being keyed.
    const char16_t unit = static_cast<char16_t>(static_cast<uint8_t>(out[0]) | static_cast<uint8_t>(out[1]) << 8);
    EXPECT_EQ(PasswordToAnsi(Text(1, unit)), std::string(1, in)) << std::hex << b;
    ++checked;
  }
  iconv_close(cd);
  EXPECT_EQ(checked, 223);
}

TEST(PasswordFitsAnsi, RefusesOnlyWhatEvenBestFitCannotHold) {
  struct Case {
    const char16_t* password;
    bool fits;
  } cases[] = {{u"", true},
               {u"пароль", true},
               {u"Passw0rd!", true},
               {u"café crème", true},
               {u"Łódź", true},
               {u"ＡＢＣ", true},
               {u"中文", false},
               {u"Ωμέγα", false},
               {u"ключ\U0001F511", false},
               {u"straße", false},
               {u"a\xD800"
                u"b",
                false}};
  // Fitting allows characters that best fit maps to a byte, such as the Polish letters and
  // fullwidth Latin; CJK, Greek, the emoji, "ß" and the lone surrogate 0xD800 are refused.
  for (const Case& c : cases) EXPECT_EQ(PasswordFitsAnsi(c.password), c.fits) << ToUtf8(c.password);
  // Two refused passwords of one length would have keyed alike: that is what the refusal prevents.
  EXPECT_EQ(PasswordToAnsi(u"中文"), PasswordToAnsi(u"日本"));
}

// The hide and reveal cores with a key file in a temporary folder and a small photograph.
class Keying : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed seed makes each test start from the same random state.
    SetRandomSeed(11);
    keyPath = dir.TextPath("secret.key");
    fs::copy_file(testing::ExecutableDir() + "/secret.key", dir.Path("secret.key"));
    hideCarrier.LoadBitmap(testing::PhotoLike(320, 320, 5));
    request.sourceImageLoaded = true;
    // The request needs a loaded source and the carrier's capacity before CheckHideRequest will
    // accept it.
    request.carrierCapacity = hideCarrier.Capacity;
    request.keyFilePath = keyPath;
    request.text = u"тайна";
  }

  // Embeds the container keyed with the password by the given fallback, as an older build would have.
  void HideKeyedAs(const Text& password, AnsiFallback fallback) {
    // The key file is loaded here on its own, so the container is encrypted with exactly the
    // fallback chosen, not the one PrepareHide would use.
    KeyFile keys;
    ASSERT_EQ(keys.Load(keyPath, KeyFilePassPhrase), KeyFileLoaded);
    std::vector<uint8_t> container = BuildTextContainer(request.text);
    KeyFromPassword(keys, cryptor, password, fallback);
    cryptor.Encrypt(container.data(), static_cast<int32_t>(container.size()));
    hideCarrier.SetPayload(container.data(), static_cast<int32_t>(container.size()));
    hideCarrier.FileName = dir.TextPath("old.jpg");
    // The embedding writes old.jpg, which Reveal reads back; each HideKeyedAs call replaces that
    // file.
    ASSERT_EQ(RunEmbedLoop(hideCarrier, {}).outcome, EmbedOutcome::Succeeded);
  }

  RevealResult Reveal(const Text& password) {
    Bitmap b;
    EXPECT_TRUE(LoadPictureFile(b, dir.TextPath("old.jpg")));
    revealCarrier.LoadBitmap(b);
    KeyFile keys;
    // A new, empty KeyFile is passed, so RevealSecret loads the key file from keyPath itself,
    // which lets a damaged key file show up on this path too.
    return RevealSecret(true, revealCarrier, password, keyPath, keys, cryptor);
  }

  TempDir dir;
  Text keyPath;
  Cryptor cryptor;
  Carrier hideCarrier;
  Carrier revealCarrier;
  HideRequest request;
};

TEST_F(Keying, HidingRefusesAPasswordOutsideTheCodePage) {
  uint32_t size = 0;
  // An empty message means the request is accepted; size is filled in as an output.
  ASSERT_EQ(CheckHideRequest(request, size), u"");
  KeyFile keys;
  request.password = u"中文";
  // The desktop program is told before its save dialog, the command line before the embedding.
  EXPECT_EQ(CheckHideRequest(request, size), msg::PasswordNotAnsi);
  EXPECT_EQ(PrepareHide(request, size, dir.TextPath("x"), keys, cryptor, hideCarrier), msg::PasswordNotAnsi);
  // No payload is set, so the refusal happens before anything is embedded.
  EXPECT_EQ(hideCarrier.PayloadBytes, 0);
  request.password = u"café";
  // "café" passes, because é has a best fit inside the code page.
  EXPECT_EQ(PrepareHide(request, size, dir.TextPath("x"), keys, cryptor, hideCarrier), u"");
}

TEST_F(Keying, RevealStillOpensPicturesKeyedWithQuestionMarks) {
  // Made before the best-fit letters: "café" keyed as "caf?"; it still opens with "café".
  HideKeyedAs(u"café", AnsiFallback::QuestionMark);
  RevealResult r = Reveal(u"café");
  ASSERT_EQ(r.kind, RevealResult::TextSecret) << ToUtf8(r.message);
  EXPECT_EQ(r.text, u"тайна");
  // A password refused for hiding today still opens what was hidden with it.
  HideKeyedAs(u"中文", AnsiFallback::BestFit);
  r = Reveal(u"中文");
  ASSERT_EQ(r.kind, RevealResult::TextSecret) << ToUtf8(r.message);
  // Best fit keys as Windows does: "café" and "cafe" are one key there, and so here.
  HideKeyedAs(u"cafe", AnsiFallback::BestFit);
  EXPECT_EQ(Reveal(u"café").kind, RevealResult::TextSecret);
  // "и" is a Cyrillic letter with its own byte in windows-1251, so it is not keyed as 'e' and the
  // password is refused.
  EXPECT_EQ(Reveal(u"cafи").kind, RevealResult::Refused);
}

TEST_F(Keying, KeyFileProblemsAreNamedAlikeWhenHidingAndRevealing) {
  // The picture is hidden with a good key file first; each case then damages the file so both
  // paths meet the same fault.
  HideKeyedAs(u"ключ", AnsiFallback::BestFit);
  struct Case {
    const char* what;
    std::function<void()> make;
    Text message;
  } cases[] = {
      {"no rings",
       [&] {
         // The rewritten file is masked with the real pass phrase and has two data bytes but no
         // ring, so it unmasks and is then refused for its layout.
         testing::WriteBytes(dir.Path("secret.key"),
                             testing::Mask(testing::PlainKeyFile({}, {1, 2}), KeyFilePassPhrase));
       },
       msg::KeyFileDamaged},
      {"over 64 MiB",
       [&] {
         // O_TRUNC empties the key file, and ftruncate then grows it sparsely to one byte over the
         // limit, so no disk space is used.
         const int fd = ::open(dir.Path("secret.key").c_str(), O_WRONLY | O_TRUNC);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(KeyFileMaxSize) + 1), 0);
         ::close(fd);
       },
       msg::KeyFileTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    uint32_t size = 0;
    KeyFile keys;
    request.password = u"ключ";
    // The request check does not read the key file; only PrepareHide and the reveal report the
    // damage.
    ASSERT_EQ(CheckHideRequest(request, size), u"");
    EXPECT_EQ(PrepareHide(request, size, dir.TextPath("x"), keys, cryptor, hideCarrier), c.message);
    // The reveal must report the same message that hiding gave for this damage.
    EXPECT_EQ(Reveal(u"ключ").message, c.message);
  }
}

// --- Text files -------------------------------------------------------------------------------------

TEST(DecodeTextFile, AcceptsUtf8AndMarkedUtf16RefusesTheRest) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char16_t* text;  // nullptr: refused
  } cases[] = {
      {"UTF-8", B("Жук\nи ёж"), u"Жук\nи ёж"},
      {"UTF-8 with mark",
       B("\xEF\xBB\xBF"
         "café"),
       u"café"},
      {"UTF-16LE with mark", {0xFF, 0xFE, 'h', 0, 0x16, 0x04}, u"hЖ"},
      {"UTF-16BE with mark", {0xFE, 0xFF, 0, 'h', 0xD8, 0x3D, 0xDE, 0x00}, u"h\U0001F600"},
      {"empty", {}, u""},
      {"NUL inside", B(std::string_view("before\0after", 12)), nullptr},
      {"Latin-1", B("caf\xE9 cr\xE8me"), nullptr},
      {"UTF-16 without mark", {'h', 0, 'i', 0}, nullptr},
      {"UTF-16LE odd length", {0xFF, 0xFE, 'h', 0, 'i'}, nullptr},
      {"UTF-16LE lone surrogate", {0xFF, 0xFE, 0x00, 0xD8, 'h', 0}, nullptr},
      {"UTF-32LE with mark", {0xFF, 0xFE, 0, 0, 'h', 0, 0, 0}, nullptr},
      {"overlong UTF-8", B("\xC0\xAF"), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Text text;
    // The returned message is empty on success; in the refused cases the text output is not
    // checked.
    const Text message = DecodeTextFile(c.bytes, text);
    if (c.text) {
      EXPECT_EQ(message, u"");
      EXPECT_EQ(text, c.text);
    } else {
      EXPECT_NE(message, u"");
    }
  }
}

// --- File names as bytes ------------------------------------------------------------------------

TEST(PathBytes, EveryByteSurvivesTheRoundTrip) {
  // Byte 0 is left out because it cannot appear in a POSIX file name; every other single byte must
  // map to text and back unchanged.
  for (int b = 1; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(PathBytes(PathFromBytes(one)), one) << b;
  }
  for (const std::string& name : {std::string("caf\xE9"), std::string("caf\xE8"), std::string("жук"),
                                  std::string("\xF0\x9F\x98\x80\xFF"), std::string("\xED\xA0\x80")}) {
    EXPECT_EQ(PathBytes(PathFromBytes(name)), name);
  }
  // Two different undecodable bytes must give two different texts, otherwise two distinct files
  // would share one name.
  EXPECT_NE(PathFromBytes("caf\xE9"), PathFromBytes("caf\xE8"));
  EXPECT_TRUE(HasUndecodedBytes(PathFromBytes("caf\xE9")));
  EXPECT_FALSE(HasUndecodedBytes(PathFromBytes("café")));
  EXPECT_EQ(PathFromBytes("café"), u"café");
  // FromUtf8Strict refuses the invalid byte rather than replacing it, unlike PathFromBytes, which
  // keeps it recoverable.
  EXPECT_FALSE(FromUtf8Strict("caf\xE9").has_value());
  EXPECT_EQ(FromUtf8Strict("café"), Text(u"café"));
}

TEST(PathBytes, FilesWithUndecodableNamesAreFound) {
  TempDir dir;
  const Text name = PathFromBytes(dir.Path("caf\xE9.bin"));
  WriteFileAtomically(name, reinterpret_cast<const uint8_t*>("xyz"), 3);
  EXPECT_TRUE(fs::exists(dir.Path("caf\xE9.bin")));
  EXPECT_TRUE(FileExists(name));
  EXPECT_EQ(FileSizeOf(name), 3);
  EXPECT_EQ(ReadWholeFile(name, 10), B("xyz"));
  EXPECT_FALSE(FileExists(PathFromBytes(dir.Path("caf\xE8.bin"))));
  // FromUtf8 cannot hold the raw 0xE9 byte, so the converted name differs from the file on disk
  // and nothing is found.
  EXPECT_FALSE(FileExists(FromUtf8(dir.Path("caf\xE9.bin"))));  // the lossy way finds nothing
}

// --- The writer -------------------------------------------------------------------------------------

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  // Only direct entries are listed, so any temporary left beside the target would show up here.
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

TEST(WriteFileAtomically, LongestLegalNamesGetATemporaryThatFits) {
  TempDir dir;
  const uint8_t data[] = {1, 2, 3};
  // Each name is 255 bytes: 255 ASCII letters, 254 letters plus an undecodable byte, and 127
  // two-byte "ж" letters (254 bytes). A temporary named by appending to the target would go past
  // that length.
  for (const std::string& name : {std::string(255, 'n'), std::string(254, 'x') + "\xE9", [] {
                                    std::string s;
                                    for (int i = 0; i < 127; ++i) s += "ж";
                                    return s;
                                  }()}) {
    WriteFileAtomically(PathFromBytes(dir.Path(name)), data, sizeof data);
    EXPECT_EQ(Slurp(dir.Path(name)), Bytes(data, data + 3));
    fs::remove(dir.Path(name));
  }
  // After each target is removed the folder must be empty, so no temporary was left behind.
  EXPECT_TRUE(Entries(dir.Path()).empty());
}

TEST(WriteFileAtomically, ReplacesOnlyRegularFilesAndNamesEachRefusal) {
  TempDir dir;
  const uint8_t data[] = {7};
  // A FIFO, a folder and a symlink to /dev/null are targets that are not regular files; "file" is
  // a regular file made by the writer itself.
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  fs::create_directory(dir.Path("folder"));
  fs::create_symlink("/dev/null", dir.Path("null"));
  WriteFileAtomically(dir.TextPath("file"), data, 1);
  struct Case {
    const char* name;
    bool replace;
    FileFault fault;
  } cases[] = {{"fifo", true, FileFault::NotRegular},
               {"folder", true, FileFault::NotRegular},
               {"null", true, FileFault::NotRegular},
               {"file", false, FileFault::Exists}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteOptions options;
    // Replacement is allowed for the three special targets, so only their type can refuse them;
    // for "file" it is off, so the refusal must be Exists.
    options.replaceExisting = c.replace;
    try {
      WriteFileAtomically(dir.TextPath(c.name), data, 1, options);
      ADD_FAILURE() << "written";
    } catch (const FileError& e) {
      EXPECT_EQ(e.Fault(), c.fault) << e.what();
    }
  }
  struct stat st {};
  // lstat does not follow links, so these checks show that the FIFO and the link itself were left
  // in place, not written through or swapped.
  ASSERT_EQ(::lstat(dir.Path("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::lstat(dir.Path("null").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // The set shows the four original entries and no leftover temporary from the refused writes.
  EXPECT_EQ(Entries(dir.Path()), (std::set<std::string>{"fifo", "folder", "null", "file"}));
}

// --- Reading to the end --------------------------------------------------------------------------

TEST(ReadWholeFile, FilesWithoutATrueSizeAreReadToTheirEnd) {
  // The system reports size 0 for this file; its content is what counts.
  const Bytes status = ReadWholeFile(u"/proc/self/status", 1 << 20);
  // More than 100 bytes shows the content was read past the reported size of 0.
  EXPECT_GT(status.size(), 100u);
  EXPECT_EQ(std::string(status.begin(), status.begin() + 5), "Name:");
  // A limit of 10 bytes is below the file's content, so the read must fail rather than return a
  // cut result.
  EXPECT_THROW(ReadWholeFile(u"/proc/self/status", 10), FileError);

  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  const std::string payload(100000, 'p');
  // Opening a FIFO for reading blocks until a writer opens it, and the 100000 bytes are fed while
  // the reader drains them, so the writer needs its own thread.
  std::thread writer([&] {
    std::ofstream out(dir.Path("fifo"), std::ios::binary);
    out << payload;
  });
  const Bytes read = ReadWholeFile(dir.TextPath("fifo"), 1 << 20);
  // The join comes after the read, since the writer can only finish once the reader has taken all
  // the bytes.
  writer.join();
  EXPECT_EQ(read, B(payload));
}

// --- Stored names ----------------------------------------------------------------------------------

TEST(SafeFileName, BidiControlsLeadingDotsAndLoneSurrogatesGo) {
  struct Case {
    Text stored;
    Text proposed;
  } cases[] = {{u"photo\u202Egnp.exe", u"photognp.exe"},
               {u"\u2067a\u2069\u200F.txt", u"a.txt"},
               {u".bashrc", u"bashrc"},
               {u"...profile", u"profile"},
               {u"a.b.c", u"a.b.c"},
               {u"...", u"secret.bin"},
               {u"x\u0085y", u"xy"},
               {Text{u'a', 0xDCE9, u'b'}, u"a\uFFFDb"},
               {u"😀.txt", u"😀.txt"}};
  // The cases drop bidi controls and NEL, strip leading dots, fall back to "secret.bin" when
  // nothing is left, replace a lone surrogate with U+FFFD, and keep a valid surrogate pair.
  for (const Case& c : cases) EXPECT_EQ(SafeFileName(c.stored), c.proposed) << ToUtf8(c.stored);
}

// --- Pictures ------------------------------------------------------------------------------------------

TEST(PictureEdges, EmptyGifIsRefusedWithoutTouchingANullBuffer) {
  Bitmap picture;
  // Both the null pointer with size 0 and an empty vector, whose data may be null, must throw
  // PictureError.
  EXPECT_THROW(ReadGifPicture(nullptr, 0, picture), PictureError);
  const Bytes empty;
  EXPECT_THROW(ReadGifPicture(empty.data(), empty.size(), picture), PictureError);
}

Bytes EncodedPhoto(int32_t w, int32_t h) {
  MemoryStream stream;
  // Quality 90 is passed to the saver; the buffer's bytes are copied out before the stream goes
  // away.
  SavePictureStream(testing::PhotoLike(w, h, 3), stream, 90);
  return Bytes(stream.Data(), stream.Data() + stream.Size());
}

TEST(PictureEdges, ATruncatedJpegLoadsAndSaysSo) {
  TempDir dir;
  const Bytes whole = EncodedPhoto(256, 256);
  testing::WriteBytes(dir.Path("whole.jpg"), whole);
  // Half of the encoded bytes are kept, which cuts the scan data and drops the end marker.
  testing::WriteBytes(dir.Path("cut.jpg"), Bytes(whole.begin(), whole.begin() + whole.size() / 2));
  Bitmap picture;
  PictureLoadNotes notes;
  ASSERT_TRUE(LoadPictureFile(picture, dir.TextPath("whole.jpg"), &notes));
  EXPECT_FALSE(notes.incomplete);
  // The loader still returns true for the cut file; only notes.incomplete reports the loss, and
  // the width comes from the intact header.
  ASSERT_TRUE(LoadPictureFile(picture, dir.TextPath("cut.jpg"), &notes));
  EXPECT_TRUE(notes.incomplete);
  EXPECT_EQ(picture.Width(), 256);
}

TEST(PictureEdges, BaselineJpegWithItsHeightInADnlMarkerLoads) {
  const Bytes plain = EncodedPhoto(48, 40);
  // The frame's height set to 0 and a DNL segment with 40 put behind the scan, before EOI.
  Bytes dnl = plain;
  // Search starts after the 2-byte SOI. Each segment is a 2-byte marker plus a big-endian length
  // that counts itself, so the next marker is at sof + 2 + length, until SOF0 (FF C0) is found.
  size_t sof = 2;
  while (!(dnl[sof] == 0xFF && dnl[sof + 1] == 0xC0)) sof += 2 + (dnl[sof + 2] << 8 | dnl[sof + 3]);
  // In SOF0, after the marker (2), the length (2) and the precision (1) comes the 2-byte height at
  // sof+5 and sof+6, which is zeroed here.
  dnl[sof + 5] = 0;
  dnl[sof + 6] = 0;
  ASSERT_EQ(dnl[dnl.size() - 1], 0xD9);
  // The inserted segment is DNL (FF DC), length 4, height 0x0028 = 40, placed just before the
  // 2-byte EOI.
  dnl.insert(dnl.end() - 2, {0xFF, 0xDC, 0x00, 0x04, 0x00, 40});

  TempDir dir;
  testing::WriteBytes(dir.Path("plain.jpg"), plain);
  testing::WriteBytes(dir.Path("dnl.jpg"), dnl);
  Bitmap a, b;
  ASSERT_TRUE(LoadPictureFile(a, dir.TextPath("plain.jpg")));
  ASSERT_TRUE(LoadPictureFile(b, dir.TextPath("dnl.jpg")));
  ASSERT_EQ(b.Width(), 48);
  ASSERT_EQ(b.Height(), 40);
  // Each row compares 48 × 3 bytes, three bytes per pixel, so the DNL picture must decode to the
  // same pixels as the plain one.
  for (int32_t y = 0; y < 40; ++y) EXPECT_EQ(std::memcmp(a.ScanLine(y), b.ScanLine(y), 48 * 3), 0) << y;
  // Without the DNL the height-0 frame stays refused, and other data is left alone.
  Bytes noDnl = dnl;
  // The six DNL bytes sit just before the EOI, so erasing end-8 to end-2 removes exactly them.
  noDnl.erase(noDnl.end() - 8, noDnl.end() - 2);
  // An empty result means no rewrite: the height-0 frame without DNL and the normal file are both
  // left alone.
  EXPECT_TRUE(WithDnlHeight(noDnl.data(), noDnl.size()).empty());
  EXPECT_TRUE(WithDnlHeight(plain.data(), plain.size()).empty());
}

}  // namespace
}  // namespace quarnel
