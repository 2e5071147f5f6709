#include "payload/key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <ctime>

#include "payload/messages.h"

namespace quarnel {

namespace {

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
      static_cast<uint32_t>(p[3]) << 24;
}

// Reads the whole regular file at path into out; returns 0, KeyFileCannotOpen or KeyFileShortRead.
int32_t ReadKeyFile(const Text& path, std::vector<uint8_t>& out) {
  const std::string p = PathBytes(path);
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return KeyFileCannotOpen;
  struct stat st {};
  // A folder or a pipe is no key file; reading a pipe could block the program.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return KeyFileCannotOpen;
  }
  const uint64_t length = static_cast<uint64_t>(st.st_size);
  if (length > KeyFileMaxSize) {
    ::close(fd);
    return KeyFileShortRead;
  }
  out = std::vector<uint8_t>(static_cast<size_t>(length));
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return done == out.size() ? KeyFileLoaded : KeyFileShortRead;
}

}  // namespace

int32_t KeyFile::Load(const Text& path, const std::string& passPhrase) {
  RingCount = 0;
  RingOffsets = {};
  RingLengths = {};
  RingData = {};
  if (passPhrase.size() > KeyFileMaxPassPhrase) return KeyFileBadPassPhrase;

  std::vector<uint8_t> bytes;
  const int32_t read = ReadKeyFile(path, bytes);
  if (read != KeyFileLoaded) return read;
  const size_t length = bytes.size();

  if (!passPhrase.empty()) {
    const size_t m = passPhrase.size();
    for (size_t k = 0; k < length; ++k)
      bytes[k] = static_cast<uint8_t>(bytes[k] - static_cast<uint8_t>(passPhrase[k % m]));
  }
  // Ring count and checksum must not overlap.
  if (length < 8) return KeyFileMalformed;

  uint32_t sum = 0;
  for (size_t k = 0; k + 4 < length; ++k) sum += bytes[k];
  if (sum != ReadU32(bytes.data() + length - 4)) return KeyFileBadChecksum;

  // The checksum only proves the file was not damaged; the layout is still the file's word, so check it
  // in 64-bit arithmetic before trusting any number in it.
  const uint32_t rings = ReadU32(bytes.data());
  // Without a ring the cipher adds nothing, and any password would reveal the secret.
  if (rings == 0) return KeyFileMalformed;
  const uint64_t header = 8 + 4 * static_cast<uint64_t>(rings);
  if (header > length) return KeyFileMalformed;
  const uint64_t dataLength = length - header;
  std::vector<uint32_t> lengths(rings);
  std::vector<uint32_t> offsets(rings);
  uint64_t end = 0;
  for (uint32_t i = 0; i < rings; ++i) {
    lengths[i] = ReadU32(bytes.data() + 4 + 4 * static_cast<size_t>(i));
    if (lengths[i] == 0) return KeyFileMalformed;
    offsets[i] = static_cast<uint32_t>(end);
    end += lengths[i];
    if (end > dataLength) return KeyFileMalformed;
  }

  RingLengths = std::move(lengths);
  RingOffsets = std::move(offsets);
  DataLength = static_cast<uint32_t>(dataLength);
  const auto dataBegin = bytes.begin() + 4 + 4 * static_cast<std::ptrdiff_t>(rings);
  RingData = std::vector<uint8_t>(dataBegin, dataBegin + static_cast<std::ptrdiff_t>(dataLength));
  RingCount = rings;
  RandomizePositions();
  return KeyFileLoaded;
}

Text KeyFileLoadMessage(int32_t result, const Text& path) {
  if (result == KeyFileCannotOpen) return FileExists(path) ? msg::KeyFileUnreadable : msg::KeyFileMissing;
  if (result == KeyFileShortRead && FileSizeOf(path) > static_cast<int64_t>(KeyFileMaxSize))
    return msg::KeyFileTooLarge;
  if (result == KeyFileShortRead) return msg::KeyFileUnreadable;
  return msg::KeyFileDamaged;
}

void KeyFile::RandomizePositions() {
  auto draw = [] {
    const uint64_t t = static_cast<uint64_t>(std::time(nullptr));
    const uint64_t g = static_cast<uint64_t>(std::rand());
    return static_cast<uint32_t>((t + g) & 0x7FFFFFFFu);
  };
  Positions = std::vector<uint32_t>(RingCount);
  for (uint32_t i = 0; i < RingCount; ++i) {
    const uint32_t first = draw();
    Positions[i] = first + draw();
  }
}

void KeyFile::SetPositions(const uint32_t* values) {
  Positions = std::vector<uint32_t>(RingCount);
  for (uint32_t i = 0; i < RingCount; ++i) Positions[i] = values[i];
}

}  // namespace quarnel
