// A 24-bit picture: rows top to bottom without padding, each pixel blue, green, red.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/big_buffer.h"

namespace quarnel {

class Bitmap {
 public:
  Bitmap() = default;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  // Bytes of one scan line (Width × 3).
  size_t RowBytes() const { return static_cast<size_t>(width_) * 3; }

  // Resizes to width × height; the contents are unspecified afterwards. Negative sizes count as 0.
  // The same size keeps the storage: the embed loop sets it every iteration, and fresh pages for a
  // large picture cost more than the JPEG work itself.
  void SetSize(int32_t width, int32_t height) {
    const bool empty = width <= 0 || height <= 0;
    if (!empty && width == width_ && height == height_) return;
    width_ = empty ? 0 : width;
    height_ = empty ? 0 : height;
    decltype(data_)().swap(data_);
    data_.resize(static_cast<size_t>(width_) * height_ * 3);
  }

  // Scan line y, 0 at the top.
  uint8_t* ScanLine(int32_t y) { return data_.data() + RowBytes() * y; }
  const uint8_t* ScanLine(int32_t y) const { return data_.data() + RowBytes() * y; }

  // All scan lines, one after another.
  uint8_t* Bits() { return data_.data(); }
  const uint8_t* Bits() const { return data_.data(); }
  size_t SizeBytes() const { return data_.size(); }

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint8_t, BigBufferAllocator<uint8_t>> data_;
};

}  // namespace quarnel
