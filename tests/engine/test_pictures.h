// Small pictures made in code for tests: deterministic, photo-like where that matters.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "carrier/carrier.h"
#include "platform/bitmap.h"
#include "platform/text.h"

namespace quarnel::testing {

// Smooth colour gradients with a little texture, like a photograph's sky and foliage.
inline Bitmap PhotoLike(int32_t w, int32_t h, uint32_t seed = 1) {
  Bitmap b;
  b.SetSize(w, h);
  uint32_t state = seed * 2654435761u + 1;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int32_t x = 0; x < w; ++x) {
      state = state * 1103515245u + 12345u;
      const int noise = static_cast<int>((state >> 16) % 9) - 4;
      const double fx = static_cast<double>(x) / (w > 1 ? w - 1 : 1);
      const double fy = static_cast<double>(y) / (h > 1 ? h - 1 : 1);
      const double wave = 30.0 * std::sin(fx * 9.0 + fy * 4.0);
      auto clamp = [](double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
      row[x * 3 + 0] = clamp(60 + 150 * fy + wave + noise);
      row[x * 3 + 1] = clamp(90 + 100 * fx - wave / 2 + noise);
      row[x * 3 + 2] = clamp(200 - 120 * fx * fy + wave + noise);
    }
  }
  return b;
}

// A fresh, empty temporary folder, removed with its contents by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  std::string File(const std::string& name) const { return Path(name); }
  Text TextPath(const std::string& name) const { return FromUtf8(Path(name)); }

 private:
  std::string path_;
};

// Payload bits that the carrier's last decode read back wrong.
inline int WrongBits(const Carrier& s) {
  int n = 0;
  for (int32_t i = 0; i < s.PayloadBits; ++i) n += s.ReadBits[i] != s.WantedBits[i];
  return n;
}

}  // namespace quarnel::testing
