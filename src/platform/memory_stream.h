// A growable in-memory byte stream with a position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quarnel {

class MemoryStream {
 public:
  size_t Size() const { return data_.size(); }
  size_t Position() const { return position_; }
  void SetPosition(size_t p) { position_ = p < data_.size() ? p : data_.size(); }
  // Empties the stream (size 0, position 0); the storage is kept for reuse.
  void Clear() {
    data_.clear();
    position_ = 0;
  }
  // Writes count bytes at the position, growing the stream as needed.
  void Write(const void* bytes, size_t count) {
    if (count == 0) return;
    if (position_ + count > data_.size()) data_.resize(position_ + count);
    std::memcpy(data_.data() + position_, bytes, count);
    position_ += count;
  }
  const uint8_t* Data() const { return data_.data(); }
  uint8_t* Data() { return data_.data(); }
  // Direct access for codecs that fill the stream themselves.
  std::vector<uint8_t>& Buffer() { return data_; }
  const std::vector<uint8_t>& Buffer() const { return data_; }

 private:
  std::vector<uint8_t> data_;
  size_t position_ = 0;
};

}  // namespace quarnel
