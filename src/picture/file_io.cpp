/*
 * Writes whole files through a randomly named hidden temporary file in the target's folder. The
 * temporary is then renamed over the target or, when replacing is refused, hard-linked to the
 * target name. Reads load a whole regular file into memory, with a size cap. Every failure throws
 * FileError with a Russian sentence, the path and SystemErrorText for the errno. The helpers split
 * a path at its last '/'.
 */
#include "picture/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "picture/error_text.h"

namespace quarnel {

namespace {

std::string Reason(const std::string& what, const std::string& path, int err) {
  return what + " \"" + path + "\": " + SystemErrorText(err);
}

// For example, "a.jpg" gives ".", "/a.jpg" gives "/", and "dir/sub/a.jpg" gives "dir/sub".
std::string FolderOf(const std::string& path) {
  const size_t p = path.rfind('/');
  if (p == std::string::npos) return ".";
  if (p == 0) return "/";
  return path.substr(0, p);
}

std::string BaseOf(const std::string& path) {
  const size_t p = path.rfind('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

}  // namespace

void WriteFileAtomically(const Text& path, const uint8_t* data, size_t size, const WriteOptions& options) {
  const std::string target = ToUtf8(path);
  if (target.empty()) throw FileError("Не указано имя файла");
  struct stat st {};
  // This is only an early refusal. When replacing is off, the link call below is what really
  // decides, because the target can appear after this check.
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw FileError(Reason("Не удалось записать файл", target, EISDIR));
    if (!options.replaceExisting) throw FileError(Reason("Файл уже существует", target, EEXIST));
  }
  const std::string folder = FolderOf(target);
  std::random_device rd;
  std::string temp;
  int fd = -1;
  // O_EXCL makes open fail on an existing name. Only such a collision retries with a new random
  // number, up to 16 times; any other error stops at once, and its errno is reported.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    // The temporary sits in the target's folder so that rename and link stay within one file
    // system.
    temp = folder + "/." + BaseOf(target) + "." + std::to_string(rd()) + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, options.mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw FileError(Reason("Не удалось создать файл", target, errno));
  // This is used only while fd is open. It closes and deletes the temporary before throwing, so no
  // partial file stays behind.
  auto fail = [&](const char* what, int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw FileError(Reason(what, target, err));
  };
  size_t done = 0;
  while (done < size) {
    // write may take fewer bytes than asked, so the loop resumes at done. EINTR retries the same
    // write.
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("Не удалось записать файл", errno);
    }
    done += static_cast<size_t>(n);
  }
  // The data is flushed to storage before the target name is switched to it.
  if (::fsync(fd) != 0) fail("Не удалось записать файл", errno);
  // This is handled apart from fail because fd is already closed here. errno is saved before
  // unlink can change it.
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    throw FileError(Reason("Не удалось записать файл", target, err));
  }
  if (!options.replaceExisting) {
    // link() refuses an existing target, so a file that appeared meanwhile is never replaced.
    if (::link(temp.c_str(), target.c_str()) != 0) {
      const int err = errno;
      ::unlink(temp.c_str());
      throw FileError(Reason(err == EEXIST ? "Файл уже существует" : "Не удалось записать файл", target, err));
    }
    ::unlink(temp.c_str());
    return;
  }
  // rename replaces an existing target in one step, so readers see either the old or the new
  // content.
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    throw FileError(Reason("Не удалось записать файл", target, err));
  }
}

std::vector<uint8_t> ReadWholeFile(const Text& path, size_t maxSize) {
  const std::string p = ToUtf8(path);
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileError(Reason("Не удалось открыть файл", p, errno));
  struct stat st {};
  // Checks the open descriptor rather than the path, and refuses directories and other non-regular
  // files.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw FileError(Reason("Не удалось открыть файл", p, S_ISDIR(st.st_mode) ? EISDIR : EINVAL));
  }
  // The size is checked before allocation, so a file over maxSize is never read into memory.
  if (static_cast<uint64_t>(st.st_size) > maxSize) {
    ::close(fd);
    throw FileError(Reason("Файл слишком велик", p, EFBIG));
  }
  std::vector<uint8_t> out(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A zero return means the file ended before its stat size, which is reported as EIO.
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      throw FileError(Reason("Не удалось прочитать файл", p, err));
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return out;
}

}  // namespace quarnel
