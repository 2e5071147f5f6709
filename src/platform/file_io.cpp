/*
 * Implements whole-file reads and writes with POSIX calls, reporting every failure as FileError
 * with a Russian message that carries the system's error text. WriteFileAtomically sends the bytes
 * through WriteAll into a newly created hidden temporary file in the target's folder, fsyncs and
 * closes it, then either hard-links it to the target (when replacing is refused) or renames it
 * over the target, unlinking the temporary on each failure path. ReadWholeFile opens and fstats
 * the file, lets ReadWholeStream read it in 64 KiB chunks up to one byte past the limit, and
 * compares sizes before and after to notice a file that changed meanwhile.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/system_error.h"

namespace quarnel {

namespace {

std::string Reason(const std::string& what, const std::string& path, int err) {
  return what + " \"" + path + "\": " + SystemErrorText(err);
}

// A name without a slash lies in the current folder and "/x" in the root: "a/b.jpg" gives "a",
// "b.jpg" gives ".", "/b.jpg" gives "/".
std::string FolderOf(const std::string& path) {
  const size_t p = path.rfind('/');
  if (p == std::string::npos) return ".";
  if (p == 0) return "/";
  return path.substr(0, p);
}

// A temporary name short enough for any folder whatever the target's name is, and hidden.
std::string TemporaryName(const std::string& folder, uint32_t random) {
  char name[32];
  // "%08x" always yields eight hex digits, so the name is 22 characters plus the terminator,
  // within the 32-byte array; the leading slash joins it to the folder.
  std::snprintf(name, sizeof name, "/.quarnel-%08x.tmp", random);
  return folder + name;
}

// Throws when path exists and may not be replaced: never a folder, device, pipe or socket.
void CheckTarget(const std::string& target, const std::string& shown, bool replaceExisting) {
  struct stat st {};
  // When stat fails, typically because the target does not exist yet, nothing is checked here; the
  // later open, link or rename reports any real problem.
  if (::stat(target.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) throw FileError(Reason("Не удалось записать файл", shown, EISDIR), FileFault::NotRegular);
  if (!S_ISREG(st.st_mode)) {
    throw FileError("Не удалось записать файл \"" + shown +
                        "\": это не обычный файл (устройство, канал или сокет), "
                        "он не заменяется",
                    FileFault::NotRegular);
  }
  if (!replaceExisting) throw FileError(Reason("Файл уже существует", shown, EEXIST), FileFault::Exists);
}

}  // namespace

void WriteAll(int fd, const uint8_t* data, size_t size, const std::string& name) {
  size_t done = 0;
  while (done < size) {
    // write may accept fewer bytes than asked, so the loop resumes from done until all size bytes
    // are out; a call interrupted by a signal is retried.
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(Reason("Не удалось записать файл", name, errno));
    }
    done += static_cast<size_t>(n);
  }
}

void WriteFileAtomically(const Text& path, const uint8_t* data, size_t size, const WriteOptions& options) {
  const std::string target = PathBytes(path);
  const std::string shown = ToUtf8(path);
  // A descriptor given by the caller bypasses the temporary file, so neither the target checks nor
  // the atomic replacement apply.
  if (options.stream >= 0) {
    WriteAll(options.stream, data, size, shown);
    return;
  }
  if (target.empty()) throw FileError("Не указано имя файла");
  CheckTarget(target, shown, options.replaceExisting);
  const std::string folder = FolderOf(target);
  std::random_device rd;
  std::string temp;
  int fd = -1;
  // O_EXCL makes open fail when the random name is already taken, and only that collision is
  // retried, at most 16 times; any other error ends the loop and is reported with the errno of the
  // failed open.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = TemporaryName(folder, rd());
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, options.mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw FileError(Reason("Не удалось создать файл", shown, errno));
  try {
    WriteAll(fd, data, size, shown);
  } catch (const FileError&) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  // The data is flushed before the target name is pointed at it, so a crash cannot leave the
  // target naming a file whose content never reached the disk.
  if (::fsync(fd) != 0) {
    // errno is saved first because close and unlink may overwrite it.
    const int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    throw FileError(Reason("Не удалось записать файл", shown, err));
  }
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    throw FileError(Reason("Не удалось записать файл", shown, err));
  }
  // link gives the temporary's content the target's name as a second name, and the temporary name
  // is then removed, leaving only the target.
  if (!options.replaceExisting) {
    // link() refuses an existing target, so a file that appeared meanwhile is never replaced.
    if (::link(temp.c_str(), target.c_str()) != 0) {
      const int err = errno;
      ::unlink(temp.c_str());
      if (err == EEXIST) throw FileError(Reason("Файл уже существует", shown, err), FileFault::Exists);
      throw FileError(Reason("Не удалось записать файл", shown, err));
    }
    ::unlink(temp.c_str());
    return;
  }
  // Something put in the target's place during the run is not replaced either, if it is no file.
  try {
    CheckTarget(target, shown, true);
  } catch (const FileError&) {
    ::unlink(temp.c_str());
    throw;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    throw FileError(Reason("Не удалось записать файл", shown, err));
  }
}

std::vector<uint8_t> ReadWholeStream(int fd, size_t maxSize, const std::string& name) {
  std::vector<uint8_t> out;
  // One byte past maxSize is read so that a longer input is detectable: with maxSize 10 reading
  // stops at 11 bytes and ReadWholeFile rejects 11 > 10. SIZE_MAX is left as is because adding one
  // would wrap to 0.
  const size_t limit = maxSize == SIZE_MAX ? maxSize : maxSize + 1;
  constexpr size_t kChunk = 64 * 1024;
  while (out.size() < limit) {
    const size_t old = out.size();
    // The vector grows by at most 64 KiB and never past limit; read fills the new tail and the
    // vector is then trimmed to the bytes that actually arrived.
    out.resize(old + std::min(kChunk, limit - old));
    const ssize_t n = ::read(fd, out.data() + old, out.size() - old);
    if (n < 0 && errno == EINTR) {
      out.resize(old);
      continue;
    }
    if (n < 0) throw FileError(Reason("Не удалось прочитать файл", name, errno));
    out.resize(old + static_cast<size_t>(n));
    // A read of zero bytes is end of stream; otherwise the loop ends once limit bytes are held.
    if (n == 0) break;
  }
  return out;
}

std::vector<uint8_t> ReadWholeFile(const Text& path, size_t maxSize) {
  const std::string p = PathBytes(path);
  const std::string shown = ToUtf8(path);
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileError(Reason("Не удалось открыть файл", shown, errno));
  // Closes the descriptor on every exit from this function, including each thrown FileError.
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw FileError(Reason("Не удалось открыть файл", shown, errno));
  if (S_ISDIR(st.st_mode)) throw FileError(Reason("Не удалось открыть файл", shown, EISDIR));
  // A regular file already larger than maxSize is refused before any byte is read.
  if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > maxSize) {
    throw FileError(Reason("Файл слишком велик", shown, EFBIG));
  }
  // Pipes, devices and files such as those under /proc tell no size (or a wrong one): read to the end.
  std::vector<uint8_t> out = ReadWholeStream(fd, maxSize, shown);
  if (out.size() > maxSize) throw FileError(Reason("Файл слишком велик", shown, EFBIG));
  struct stat after {};
  // Only regular files that reported a nonzero size are compared; one that reported 0 is accepted
  // with whatever was read.
  const bool sized = S_ISREG(st.st_mode) && st.st_size > 0;
  // The first size must equal the bytes read and a second fstat must report the same size, so a
  // file that grew or shrank during the read fails with FileFault::Changed.
  if (sized &&
      (static_cast<uint64_t>(st.st_size) != out.size() || ::fstat(fd, &after) != 0 || after.st_size != st.st_size)) {
    throw FileError("Файл \"" + shown + "\" изменился во время чтения", FileFault::Changed);
  }
  return out;
}

}  // namespace quarnel
