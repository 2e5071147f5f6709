// Whole-file reads and writes that never leave a half-written file behind.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "picture/text.h"

namespace quarnel {

// A file could not be read or written; what() gives the reason in Russian (UTF-8).
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WriteOptions {
  bool replaceExisting = true;   // false: refuse when the target exists
  unsigned mode = 0644;          // permission bits of a newly created file
};

// Writes bytes to a temporary file in the target's folder, flushes it and renames it over path;
// on any failure the target keeps its old content, no temporary file is left, and FileError is thrown.
void WriteFileAtomically(const Text& path, const uint8_t* data, size_t size, const WriteOptions& options = {});
// Reads a whole file; throws FileError when it cannot be opened or read, or is larger than maxSize.
std::vector<uint8_t> ReadWholeFile(const Text& path, size_t maxSize);

}  // namespace quarnel
