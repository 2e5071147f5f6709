// Hostile input and failing file systems: pictures that claim absurd sizes or scan counts, GIF frames
// outside their screen, and every writer of the program hitting a folder it cannot write or a disk that
// fills up half-way. A failed write must name its reason, keep the old file and leave no temporary.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>  // before jpeglib.h, which uses FILE

#include <gif_lib.h>
#include <jpeglib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "carrier/carrier.h"
#include "payload/key_file.h"
#include "payload/reveal_command.h"
#include "payload/text_encoding.h"
#include "picture/codec.h"
#include "picture/picture_readers.h"
#include "platform/file_io.h"
#include "settings/settings.h"
#include "test_pictures.h"
#include "worker/embed_loop.h"

namespace quarnel {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::TempDir;

void PutBe16(Bytes& out, unsigned v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void PutBe32(Bytes& out, uint32_t v) {
  PutBe16(out, v >> 16);
  PutBe16(out, v & 0xFFFF);
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::set<std::string> FolderEntries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

std::string PictureErrorOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const PictureError& e) {
    return e.what();
  }
  return {};
}

// ---- pictures that claim too much -------------------------------------------------------------

// Signature, IHDR for width × height 8-bit RGB, and an empty IDAT: all libpng needs for the header.
Bytes PngHeader(uint32_t width, uint32_t height) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&](const char* type, const Bytes& body) {
    PutBe32(png, static_cast<uint32_t>(body.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    png.insert(png.end(), typed.begin(), typed.end());
    PutBe32(png, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
  };
  Bytes ihdr;
  PutBe32(ihdr, width);
  PutBe32(ihdr, height);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  chunk("IHDR", ihdr);
  chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  chunk("IEND", {});
  return png;
}

// SOI, a quantisation table, a one-component baseline frame of width × height and its scan header.
Bytes JpegHeader(uint16_t width, uint16_t height) {
  Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  jpeg.insert(jpeg.end(), 64, 1);
  jpeg.insert(jpeg.end(), {0xFF, 0xC0, 0x00, 0x0B, 0x08});
  PutBe16(jpeg, height);
  PutBe16(jpeg, width);
  jpeg.insert(jpeg.end(), {0x01, 0x01, 0x11, 0x00});
  jpeg.insert(jpeg.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
  jpeg.insert(jpeg.end(), {0x00, 0xFF, 0xD9});
  return jpeg;
}

TEST(HostileInput, HeadersClaimingHugePicturesAreRefusedByTheSizeCheck) {
  // These sizes pass the libraries' own limits, so only the size check stands between them and a
  // multi-gigabyte allocation: the refusal must be its message, not a failed allocation.
  struct Case {
    const char* name;
    Bytes file;
    bool jpeg;
  };
  const Case cases[] = {
      {"PNG 65535 x 65535", PngHeader(65535, 65535), false}, {"PNG 100000 x 1", PngHeader(100000, 1), false},
      {"PNG 20000 x 20000", PngHeader(20000, 20000), false}, {"JPEG 60000 x 60000", JpegHeader(60000, 60000), true},
      {"JPEG 65000 x 2000", JpegHeader(65000, 2000), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap picture;
    const std::string error = PictureErrorOf([&] {
      if (c.jpeg) {
        JpegDecoder decoder;
        decoder.Decode(c.file.data(), c.file.size(), picture);
      } else {
        ReadPngPicture(c.file.data(), c.file.size(), picture);
      }
    });
    EXPECT_NE(error.find("слишком велико"), std::string::npos) << error;
    EXPECT_TRUE(picture.Empty());
  }

  // 65535 is past libjpeg's own largest side: refused there, before the size check is reached.
  const Bytes largest = JpegHeader(65535, 65535);
  Bitmap picture;
  JpegDecoder decoder;
  EXPECT_FALSE(PictureErrorOf([&] { decoder.Decode(largest.data(), largest.size(), picture); }).empty());
  EXPECT_TRUE(picture.Empty());

  // The same headers at a sane size get past the size check (and fail later, on the missing data).
  const Bytes small = PngHeader(64, 64);
  EXPECT_EQ(PictureErrorOf([&] { ReadPngPicture(small.data(), small.size(), picture); }).find("слишком велико"),
            std::string::npos);
}

// A 16 × 16 grey progressive JPEG made with libjpeg's standard scan script.
Bytes ProgressiveGrey() {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = 16;
  cinfo.image_height = 16;
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  uint8_t row[16];
  while (cinfo.next_scanline < cinfo.image_height) {
    for (int x = 0; x < 16; ++x) row[x] = static_cast<uint8_t>(x * 16 + cinfo.next_scanline);
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes jpeg(out, out + size);
  std::free(out);
  return jpeg;
}

// The file with its last scan (SOS segment and entropy data) repeated extra more times.
Bytes WithRepeatedLastScan(const Bytes& jpeg, int extra) {
  size_t lastSos = 0;
  for (size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) lastSos = i;
  const size_t eoi = jpeg.size() - 2;
  if (lastSos == 0 || jpeg[eoi] != 0xFF || jpeg[eoi + 1] != 0xD9) return {};
  const Bytes scan(jpeg.begin() + static_cast<std::ptrdiff_t>(lastSos),
                   jpeg.begin() + static_cast<std::ptrdiff_t>(eoi));
  Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(eoi));
  for (int i = 0; i < extra; ++i) out.insert(out.end(), scan.begin(), scan.end());
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

TEST(HostileInput, ProgressiveJpegWithAbsurdNumberOfScansIsRefused) {
  const Bytes base = ProgressiveGrey();
  JpegDecoder decoder;  // one session, as the embed loop keeps: a refusal must leave it usable

  const Bytes some = WithRepeatedLastScan(base, 20);
  ASSERT_FALSE(some.empty());
  Bitmap picture;
  EXPECT_TRUE(PictureErrorOf([&] { decoder.Decode(some.data(), some.size(), picture); }).empty());
  EXPECT_EQ(picture.Width(), 16);

  const Bytes absurd = WithRepeatedLastScan(base, 5000);
  Bitmap refused;
  const std::string error = PictureErrorOf([&] { decoder.Decode(absurd.data(), absurd.size(), refused); });
  EXPECT_NE(error.find("scans"), std::string::npos) << error;

  Bitmap again;
  EXPECT_TRUE(PictureErrorOf([&] { decoder.Decode(base.data(), base.size(), again); }).empty());
  EXPECT_EQ(again.Height(), 16);
}

int AppendToVector(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

// A GIF with a 4-colour palette (black background, red, green, blue) and one frame of colour 1.
Bytes GifWithFrame(int screenW, int screenH, int left, int top, int frameW, int frameH, bool interlace) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendToVector, &error);
  if (!gif) return {};
  GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifPutScreenDesc(gif, screenW, screenH, 2, 0, map);
  EGifPutImageDesc(gif, left, top, frameW, frameH, interlace, nullptr);
  std::vector<GifPixelType> line(static_cast<size_t>(frameW), 1);
  for (int y = 0; y < frameH; ++y) EGifPutLine(gif, line.data(), frameW);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

TEST(HostileInput, GifFrameBeyondItsScreenIsClipped) {
  struct Case {
    const char* name;
    int left, top, frameW, frameH;
    bool interlace;
    int paintedLeft, paintedTop;  // the frame covers the screen from here to its edge; -1: nowhere
  };
  const Case cases[] = {
      {"larger than the screen", 2, 3, 40, 30, false, 2, 3},
      {"larger and interlaced", 0, 0, 17, 23, true, 0, 0},
      {"right of the screen", 9, 0, 5, 5, false, -1, -1},
      {"far outside", 60000, 60000, 3, 3, true, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes gif = GifWithFrame(8, 6, c.left, c.top, c.frameW, c.frameH, c.interlace);
    ASSERT_FALSE(gif.empty());
    Bitmap picture;
    ASSERT_EQ(PictureErrorOf([&] { ReadGifPicture(gif.data(), gif.size(), picture); }), "");
    ASSERT_EQ(picture.Width(), 8);
    ASSERT_EQ(picture.Height(), 6);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool painted = c.paintedLeft >= 0 && x >= c.paintedLeft && y >= c.paintedTop;
        const uint8_t* px = picture.ScanLine(y) + 3 * x;
        EXPECT_EQ(px[2], painted ? 255 : 0) << x << "," << y;  // red
        EXPECT_EQ(px[0], 0) << x << "," << y;
      }
    }
  }
}

// ---- writers on failing file systems ----------------------------------------------------------

struct ChildResult {
  bool exited = false;
  int exitCode = -1;
  std::string output;
};

// Runs body in a forked child whose files may grow to at most fileSizeLimit bytes (0: no limit), with
// SIGXFSZ ignored so that a write past the limit fails with EFBIG. body's text, or the text of the
// exception it throws, comes back as output.
ChildResult InChild(rlim_t fileSizeLimit, const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    if (fileSizeLimit) {
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::string text;
    try {
      text = body();
    } catch (const std::exception& e) {
      text = std::string("exception: ") + e.what();
    }
    ::dup2(fds[1], STDOUT_FILENO);
    if (!text.empty() && ::write(fds[1], text.data(), text.size()) < 0) ::_exit(3);
    ::_exit(0);
  }
  ::close(fds[1]);
  ChildResult result;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exited = WIFEXITED(status);
  result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
  return result;
}

// Runs quarnel-cli with args; its exit code and everything it printed.
std::string RunCli(const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::dup2(fds[1], STDOUT_FILENO);
    ::dup2(fds[1], STDERR_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("quarnel-cli"));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(QUARNEL_CLI_PATH, argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string output;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\n" + output;
}

// One way the program writes a whole file. write puts several kilobytes at path and returns "ok", or
// returns the error it reports; check tells whether a file at path is a complete result of it.
struct Writer {
  const char* name;
  std::function<std::string(const std::string& path)> write;
  std::function<bool(const Bytes& written)> check;
};

std::string ErrorText(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "ok";
}

const Bytes& RevealedData() {
  static const Bytes data = [] {
    Bytes d(64 * 1024);
    for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
    return d;
  }();
  return data;
}

const Text& SavedText() {
  static const Text text = [] {
    Text t;
    for (int i = 0; i < 3000; ++i) t += (i % 60 == 59) ? u'\n' : static_cast<char16_t>(u'а' + i % 32);
    return t;
  }();
  return text;
}

std::vector<Writer> Writers() {
  return {
      {"hidden picture (RunEmbedLoop)",
       [](const std::string& path) {
         Carrier carrier;
         carrier.LoadBitmap(testing::PhotoLike(128, 128));
         carrier.SetPayload(nullptr, 0);  // succeeds in the first iteration, so the write is reached
         carrier.FileName = FromUtf8(path);
         return ErrorText([&] {
           if (RunEmbedLoop(carrier, {}).outcome != EmbedOutcome::Succeeded) throw std::runtime_error("not written");
         });
       },
       [](const Bytes& written) {
         Bitmap picture;
         JpegDecoder decoder;
         return PictureErrorOf([&] { decoder.Decode(written.data(), written.size(), picture); }).empty() &&
             picture.Width() == 128;
       }},
      {"revealed file (WriteRevealedFile)",
       [](const std::string& path) { return ErrorText([&] { WriteRevealedFile(FromUtf8(path), RevealedData()); }); },
       [](const Bytes& written) { return written == RevealedData(); }},
      {"saved text (WriteFileAtomically of EncodeText)",
       [](const std::string& path) {
         return ErrorText([&] {
           const Bytes bytes = EncodeText(SavedText(), TextEncoding::Utf16Be);
           WriteFileAtomically(FromUtf8(path), bytes.data(), bytes.size());
         });
       },
       [](const Bytes& written) { return written == EncodeText(SavedText(), TextEncoding::Utf16Be); }},
      {"key file (quarnel-cli keygen)",
       [](const std::string& path) {
         const std::string result = RunCli({"keygen", "-o", path, "--force"});
         return result.rfind("exit 0\n", 0) == 0 ? std::string("ok") : result;
       },
       [](const Bytes& written) {
         TempDir dir;
         WriteFile(dir.Path("k.key"), written);
         KeyFile keys;
         return keys.Load(dir.TextPath("k.key"), KeyFilePassPhrase) == KeyFileLoaded && keys.RingCount == 16;
       }},
  };
}

const Bytes OldContent(3000, 0x4F);

class WriterFaults : public ::testing::Test {
 protected:
  // The folder holds target with OldContent and nothing else.
  void SetUp() override {
    target_ = dir_.Path("target");
    WriteFile(target_, OldContent);
  }
  void ExpectUntouched() {
    EXPECT_EQ(ReadFile(target_), OldContent);
    EXPECT_EQ(FolderEntries(dir_.Path()), std::set<std::string>{"target"});
  }
  TempDir dir_;
  std::string target_;
};

TEST_F(WriterFaults, EveryWriterReplacesTheFileWhenNothingFails) {
  // The control for the cases below: each writer does reach the disk here and leaves only its file.
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.name);
    WriteFile(target_, OldContent);
    const ChildResult r = InChild(0, [&] { return w.write(target_); });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.output, "ok");
    const Bytes written = ReadFile(target_);
    EXPECT_GT(written.size(), 2048u);
    EXPECT_TRUE(w.check(written));
    EXPECT_EQ(FolderEntries(dir_.Path()), std::set<std::string>{"target"});
  }
}

TEST_F(WriterFaults, DiskFullHalfWayKeepsTheOldFileAndLeavesNoTemporary) {
  const std::string reason = std::strerror(EFBIG);
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.name);
    // 1 KiB passes, the rest of the write fails: the disk fills up in the middle of the file.
    const ChildResult r = InChild(1024, [&] { return w.write(target_); });
    ASSERT_TRUE(r.exited);
    EXPECT_NE(r.output, "ok");
    EXPECT_NE(r.output.find(reason), std::string::npos) << r.output;
    ExpectUntouched();
  }
}

TEST_F(WriterFaults, UnwritableFolderIsReportedWithItsReason) {
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.name);
    if (::geteuid() == 0) {
      // Permission bits do not stop root: a "folder" that is a regular file cannot be written by anyone.
      const std::string path = target_ + "/inside";
      const std::string output = w.write(path);
      EXPECT_NE(output, "ok");
      EXPECT_NE(output.find(std::strerror(ENOTDIR)), std::string::npos) << output;
    } else {
      ASSERT_EQ(::chmod(dir_.Path().c_str(), 0555), 0);
      const std::string output = w.write(target_);
      ::chmod(dir_.Path().c_str(), 0755);
      EXPECT_NE(output, "ok");
      EXPECT_NE(output.find(std::strerror(EACCES)), std::string::npos) << output;
    }
    ExpectUntouched();
  }
}

}  // namespace
}  // namespace quarnel
