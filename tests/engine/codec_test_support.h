// Helpers shared by the picture codec tests: test files, scratch folders and JPEG segment parsing.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picture/codec.h"

namespace quarnel::codec_test {

inline std::string DataFile(const std::string& relative) {
  return std::string(QUARNEL_TEST_DATA_DIR) + "/corpora/" + relative;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quarnel-codec-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A picture of smooth gradients, deterministic for a given size.
inline Bitmap Gradient(int32_t width, int32_t height) {
  Bitmap picture;
  picture.SetSize(width, height);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = picture.ScanLine(y);
    for (int32_t x = 0; x < width; ++x) {
      row[3 * x] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
      row[3 * x + 1] = static_cast<uint8_t>(y * 255 / std::max(1, height - 1));
      row[3 * x + 2] = static_cast<uint8_t>((x + y) * 255 / std::max(1, width + height - 2));
    }
  }
  return picture;
}

// A picture filled with one colour.
inline Bitmap Filled(int32_t width, int32_t height, uint8_t blue, uint8_t green, uint8_t red) {
  Bitmap picture;
  picture.SetSize(width, height);
  for (size_t i = 0; i < picture.SizeBytes(); i += 3) {
    picture.Bits()[i] = blue;
    picture.Bits()[i + 1] = green;
    picture.Bits()[i + 2] = red;
  }
  return picture;
}

struct JpegSegment {
  uint8_t marker = 0;            // the byte after 0xFF
  std::vector<uint8_t> payload;  // without the length field
};

// The marker segments from SOI up to and including the first SOS; empty on a malformed stream.
inline std::vector<JpegSegment> JpegHeaderSegments(const std::vector<uint8_t>& jpeg) {
  std::vector<JpegSegment> segments;
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return {};
  segments.push_back({0xD8, {}});
  size_t pos = 2;
  while (pos + 4 <= jpeg.size()) {
    if (jpeg[pos] != 0xFF) return {};
    const uint8_t marker = jpeg[pos + 1];
    const size_t length = static_cast<size_t>(jpeg[pos + 2]) << 8 | jpeg[pos + 3];
    if (length < 2 || pos + 2 + length > jpeg.size()) return {};
    segments.push_back({marker, std::vector<uint8_t>(jpeg.begin() + pos + 4, jpeg.begin() + pos + 2 + length)});
    pos += 2 + length;
    if (marker == 0xDA) break;
  }
  return segments;
}

}  // namespace quarnel::codec_test
