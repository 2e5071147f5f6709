// Whole-file reads and writes that never leave a half-written file behind.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text.h"

namespace quarnel {

// What went wrong with a file, for callers that answer each kind differently.
enum class FileFault {
  Io,          // the system refused a read or write; what() has its reason
  Exists,      // the target exists and was not to be replaced
  NotRegular,  // the target is a folder, a device, a pipe or a socket, which are never replaced
  Changed,     // the file's size changed while it was read
};

// A file could not be read or written; what() gives the reason in Russian (UTF-8).
class FileError : public std::runtime_error {
 public:
  explicit FileError(const std::string& what, FileFault fault = FileFault::Io)
      : std::runtime_error(what), fault_(fault) {}
  FileFault Fault() const { return fault_; }

 private:
  FileFault fault_;
};

struct WriteOptions {
  bool replaceExisting = true;  // false: refuse when the target exists
  unsigned mode = 0644;         // permission bits of a newly created file
  int stream = -1;              // >= 0: write the bytes to this open descriptor instead of the path
};

// Writes bytes to a temporary file in the target's folder, flushes it and renames it over path;
// on any failure the target keeps its old content, no temporary file is left, and FileError is thrown.
// Only a regular file is ever replaced. With options.stream the bytes go to that descriptor instead.
void WriteFileAtomically(const Text& path, const uint8_t* data, size_t size, const WriteOptions& options = {});
// Reads a file to its end (a pipe, a device or a file whose size the system does not know included);
// throws FileError when it cannot be opened or read, is a folder, is larger than maxSize, or changed its
// size while being read.
std::vector<uint8_t> ReadWholeFile(const Text& path, size_t maxSize);
// Reads an open descriptor to its end, as ReadWholeFile; name is for messages. The descriptor stays open.
std::vector<uint8_t> ReadWholeStream(int fd, size_t maxSize, const std::string& name);
// Writes all bytes to an open descriptor; throws FileError (name in the message) when that fails.
void WriteAll(int fd, const uint8_t* data, size_t size, const std::string& name);

}  // namespace quarnel
