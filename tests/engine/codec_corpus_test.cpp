// Conformance sweep over the public picture corpora (PngSuite, BMP Suite, JpegSuite). Runs only
// when QUARNEL_CORPORA names the folder that holds them; every file must load at its declared
// size or be refused with PictureError, never crash or hang.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>

#include <jpeglib.h>

#include "codec_test_support.h"
#include "picture/codec.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;
using namespace codec_test;

enum class Expect { Load, Refuse, Either };

struct Outcome {
  bool loaded = false;
  int32_t width = 0, height = 0;
  std::string error;
};

Outcome TryLoad(const fs::path& path) {
  Outcome outcome;
  Bitmap picture;
  try {
    outcome.loaded = LoadPictureFile(picture, FromUtf8(path.string()));
    if (!outcome.loaded) outcome.error = "LoadPictureFile returned false";
  } catch (const PictureError& e) {
    outcome.error = e.what();
  }
  outcome.width = picture.Width();
  outcome.height = picture.Height();
  return outcome;
}

class CorpusSweep : public testing::Test {
 protected:
  void SetUp() override {
    const char* root = std::getenv("QUARNEL_CORPORA");
    if (!root || !*root) GTEST_SKIP() << "QUARNEL_CORPORA is not set";
    root_ = root;
    if (!fs::is_directory(root_)) GTEST_SKIP() << root_ << " is not a folder";
  }

  std::vector<fs::path> Files(const std::string& folder, const std::string& extension) const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(root_ / folder))
      if (entry.is_regular_file() && entry.path().extension() == extension) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  }

  // Checks one file; width/height below 0 mean the size is not known in advance.
  void Check(const fs::path& file, Expect expect, int64_t width, int64_t height) {
    const Outcome outcome = TryLoad(file);
    ++tried_;
    if (outcome.loaded) ++loaded_;
    const std::string name = fs::relative(file, root_).string();
    if (expect == Expect::Load) {
      EXPECT_TRUE(outcome.loaded) << name << ": " << outcome.error;
      if (outcome.loaded && width >= 0) {
        EXPECT_EQ(outcome.width, width) << name;
        EXPECT_EQ(outcome.height, height) << name;
      }
    } else if (expect == Expect::Refuse) {
      EXPECT_FALSE(outcome.loaded) << name << " loaded but must be refused";
    }
    if (!outcome.loaded) {
      EXPECT_FALSE(outcome.error.empty()) << name;
    }
  }

  void Report(const std::string& what) {
    std::cout << "[ corpus   ] " << what << ": " << loaded_ << " of " << tried_ << " files load\n";
    RecordProperty(what + "_loaded", std::to_string(loaded_) + "/" + std::to_string(tried_));
    tried_ = loaded_ = 0;
  }

  fs::path root_;
  int tried_ = 0;
  int loaded_ = 0;
};

TEST_F(CorpusSweep, PngSuite) {
  for (const fs::path& file : Files("pngsuite", ".png")) {
    const std::vector<uint8_t> bytes = ReadBytes(file.string());
    const bool corrupt = file.filename().string()[0] == 'x';
    int64_t width = -1, height = -1;
    if (!corrupt && bytes.size() >= 24) {
      width = int64_t{bytes[16]} << 24 | bytes[17] << 16 | bytes[18] << 8 | bytes[19];
      height = int64_t{bytes[20]} << 24 | bytes[21] << 16 | bytes[22] << 8 | bytes[23];
    }
    Check(file, corrupt ? Expect::Refuse : Expect::Load, width, height);
  }
  Report("pngsuite");
}

// Width and height as the BMP header states them (height without its sign).
void BmpHeaderSize(const std::vector<uint8_t>& b, int64_t* width, int64_t* height) {
  auto u16 = [&](size_t o) { return int64_t{b[o]} | int64_t{b[o + 1]} << 8; };
  auto i32 = [&](size_t o) { return static_cast<int64_t>(static_cast<int32_t>(u16(o) | u16(o + 2) << 16)); };
  if (b.size() < 26) return;
  if (u16(14) == 12) {
    *width = u16(18), *height = u16(20);
  } else {
    *width = i32(18), *height = std::abs(i32(22));
  }
}

TEST_F(CorpusSweep, BmpSuite) {
  for (const fs::path& file : Files("bmpsuite/g", ".bmp")) {
    int64_t width = -1, height = -1;
    BmpHeaderSize(ReadBytes(file.string()), &width, &height);
    Check(file, Expect::Load, width, height);
  }
  Report("bmpsuite/g");

  // Broken only in fields a reader need not trust (densities, the file and image size fields,
  // an empty colour mask, palette indices past the palette, which show black): these may load.
  const std::set<std::string> harmless = {"baddens1.bmp",    "baddens2.bmp",     "badfilesize.bmp",
                                          "badbitssize.bmp", "pal8badindex.bmp", "rgb16-880.bmp"};
  for (const fs::path& file : Files("bmpsuite/b", ".bmp"))
    Check(file, harmless.count(file.filename().string()) ? Expect::Either : Expect::Refuse, -1, -1);
  Report("bmpsuite/b");

  for (const fs::path& file : Files("bmpsuite/q", ".bmp")) Check(file, Expect::Either, -1, -1);
  Report("bmpsuite/q");
}

// The first value of "key" in a JSON text, when it is a plain number; -1 otherwise.
int64_t JsonNumber(const std::string& json, const std::string& key) {
  size_t pos = json.find("\"" + key + "\"");
  if (pos == std::string::npos) return -1;
  pos = json.find(':', pos);
  if (pos == std::string::npos) return -1;
  pos = json.find_first_not_of(" \t\r\n", pos + 1);
  if (pos == std::string::npos || !std::isdigit(static_cast<unsigned char>(json[pos]))) return -1;
  return std::stoll(json.substr(pos, 12));
}

TEST_F(CorpusSweep, JpegSuite) {
  // The installed libjpeg reads 8-bit sequential and progressive files, Huffman or (when built
  // with it) arithmetic coded. It has no 12-bit, lossless or JPEG-LS decoder; a Huffman frame whose
  // height comes in a DNL marker loads because the reader puts that height into the frame first; the
  // progressive and arithmetic ones stay refused.
#ifdef D_ARITH_CODING_SUPPORTED
  const bool arithmetic = true;
#else
  const bool arithmetic = false;
#endif
  const struct {
    const char* folder;
    bool decodable;
  } folders[] = {{"baseline", true},
                 {"extended_huffman", true},
                 {"progressive_huffman", true},
                 {"extended_arithmetic", arithmetic},
                 {"progressive_arithmetic", arithmetic},
                 {"lossless_huffman", false},
                 {"lossless_arithmetic", false},
                 {"ls", false}};
  for (const auto& folder : folders) {
    for (const fs::path& file : Files(std::string("jpegsuite/") + folder.folder, ".jpg")) {
      const std::string stem = file.stem().string();
      const bool twelveBit = stem.find("x12_") != std::string::npos;
      const bool sequentialHuffman =
          std::string(folder.folder) == "baseline" || std::string(folder.folder) == "extended_huffman";
      const bool dnl = stem.find("_dnl") != std::string::npos && !sequentialHuffman;
      fs::path json = file;
      json.replace_extension(".json");
      const std::vector<uint8_t> bytes = ReadBytes(json.string());
      const std::string description(bytes.begin(), bytes.end());
      const int64_t width = JsonNumber(description, "width");
      const int64_t height = JsonNumber(description, "height");
      Check(file, folder.decodable && !twelveBit && !dnl ? Expect::Load : Expect::Refuse, width, height);
    }
    Report(std::string("jpegsuite/") + folder.folder);
  }
}

}  // namespace
}  // namespace quarnel
