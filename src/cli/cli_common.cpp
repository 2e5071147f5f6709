#include "cli/cli_common.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include "cli/cli_util.h"
#include "payload/key_location.h"
#include "picture/codec.h"
#include "settings/settings.h"

namespace quarnel::cli {

namespace {

// Longest password line accepted; anything longer is a wrong file rather than a password.
constexpr size_t kMaxPasswordBytes = 64 * 1024;

std::atomic<int> g_interrupted{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void OnInterrupt(int) { g_interrupted.store(1); }

struct sigaction g_oldInt {};
struct sigaction g_oldTerm {};

enum class LineResult { Line, Empty, TooLong, Error, Cancelled };

// Reads up to the first line feed from fd, a byte at a time so nothing behind the line is consumed.
// poll() is never restarted after a signal, so Ctrl-C ends the wait even while a terminal is idle.
LineResult ReadLine(int fd, std::string& line) {
  line.clear();
  bool any = false;
  for (;;) {
    if (Interrupted()) return LineResult::Cancelled;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, 200);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return LineResult::Error;
    }
    if (ready == 0) continue;
    char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return LineResult::Error;
    }
    if (n == 0) return any ? LineResult::Line : LineResult::Empty;
    any = true;
    if (c == '\n') break;
    if (line.size() >= kMaxPasswordBytes) return LineResult::TooLong;
    line.push_back(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return LineResult::Line;
}

// Turns terminal echo off for its lifetime; the old settings come back on every way out.
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd) {
    if (::tcgetattr(fd_, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
    active_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;

 private:
  int fd_;
};

std::optional<Text> FinishLine(LineResult result, const std::string& line, int& exitCode) {
  switch (result) {
    case LineResult::Line:
      return FromUtf8(line);
    case LineResult::Empty:
      PrintError("Пароль не получен: ввод пуст. Для пустого пароля укажите --no-password.");
      exitCode = ExitRefused;
      break;
    case LineResult::TooLong:
      PrintError("Пароль слишком длинный.");
      exitCode = ExitRefused;
      break;
    case LineResult::Error:
      PrintError("Не удалось прочитать пароль.");
      exitCode = ExitIo;
      break;
    case LineResult::Cancelled:
      PrintError("Отменено.");
      exitCode = ExitCancelled;
      break;
  }
  return std::nullopt;
}

}  // namespace

const char* const kPasswordHelp =
    "Пароль (в командной строке не указывается):\n"
    "  без параметров          спросить на терминале, ввод не отображается\n"
    "  --password-file ФАЙЛ    первая строка файла\n"
    "  --password-stdin        первая строка стандартного ввода\n"
    "  --no-password           пустой пароль (как пустое поле в окне программы)\n"
    "  Пустая строка означает пустой пароль; пустой файл или поток отклоняется.\n"
    "  Без терминала один из этих параметров обязателен.\n";

Text DefaultKeyFilePath() { return FindKeyFile(KeyLookupFromEnvironment(ExecutableDir())).path; }

const std::string* OptionValue(const Args& args, size_t& i) {
  if (i + 1 >= args.size()) {
    PrintError("Параметру " + args[i] + " нужно значение.");
    return nullptr;
  }
  return &args[++i];
}

int TakePasswordOption(const Args& args, size_t& i, PasswordOptions& options, bool& seen) {
  const std::string& a = args[i];
  PasswordSource source;
  if (a == "--no-password") {
    source = PasswordSource::None;
  } else if (a == "--password-stdin") {
    source = PasswordSource::Stdin;
  } else if (a == "--password-file") {
    source = PasswordSource::File;
  } else if (a == "--password" || a.rfind("--password=", 0) == 0) {
    PrintError("Пароль в командной строке не принимается (его видят другие программы). "
               "Используйте --password-file ФАЙЛ или --password-stdin.");
    return ExitUsage;
  } else {
    return -1;
  }
  if (seen) {
    PrintError("Укажите только один способ получить пароль.");
    return ExitUsage;
  }
  seen = true;
  options.source = source;
  if (source == PasswordSource::File) {
    const std::string* value = OptionValue(args, i);
    if (!value) return ExitUsage;
    options.file = *value;
  }
  return ExitOk;
}

SharedArg TakeSharedArgument(const Args& args, size_t& i, SharedArgs& shared, std::string& error) {
  const std::string& a = args[i];
  if (shared.onlyOperands || a.empty() || a[0] != '-' || a == "-") {
    if (!shared.picture.empty()) {
      error = "Лишний аргумент: " + a;
      return SharedArg::Error;
    }
    shared.picture = a;
    return SharedArg::Taken;
  }
  if (a == "--") {
    shared.onlyOperands = true;
    return SharedArg::Taken;
  }
  if (a == "--help" || a == "-h") return SharedArg::Help;
  if (a == "--force") {
    shared.force = true;
    return SharedArg::Taken;
  }
  if (a == "--json") {
    shared.json = true;
    return SharedArg::Taken;
  }
  const int taken = TakePasswordOption(args, i, shared.password, shared.passwordSeen);
  if (taken == ExitOk) return SharedArg::Taken;
  if (taken != -1) {
    error.clear();
    return SharedArg::Error;
  }
  return SharedArg::Other;
}

std::optional<Text> ReadPassword(const PasswordOptions& options, int& exitCode) {
  std::string line;
  switch (options.source) {
    case PasswordSource::None:
      return Text();
    case PasswordSource::File: {
      // Read as a stream, so a pipe such as --password-file <(command) works as well as a file.
      const int fd = ::open(options.file.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        PrintError("Не удалось открыть файл \"" + options.file + "\": " + std::strerror(errno));
        exitCode = ExitIo;
        return std::nullopt;
      }
      FdCloser closer(fd);
      return FinishLine(ReadLine(fd, line), line, exitCode);
    }
    case PasswordSource::Stdin:
      return FinishLine(ReadLine(STDIN_FILENO, line), line, exitCode);
    case PasswordSource::Terminal:
      break;
  }
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) {
    PrintError("Нет терминала для ввода пароля: укажите --password-file ФАЙЛ, --password-stdin "
               "или --no-password.");
    exitCode = ExitUsage;
    return std::nullopt;
  }
  FdCloser closer(tty);
  std::fputs("Пароль: ", stderr);
  std::fflush(stderr);
  LineResult result;
  {
    EchoOff echoOff(tty);
    result = ReadLine(tty, line);
  }
  // The line feed the user typed was not echoed.
  std::fputc('\n', stderr);
  return FinishLine(result, line, exitCode);
}

InterruptGuard::InterruptGuard() {
  g_interrupted.store(0);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // Restarted calls keep file writes whole; the password wait uses poll(), which a signal always ends.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, &g_oldInt);
  ::sigaction(SIGTERM, &action, &g_oldTerm);
}

InterruptGuard::~InterruptGuard() {
  ::sigaction(SIGINT, &g_oldInt, nullptr);
  ::sigaction(SIGTERM, &g_oldTerm, nullptr);
}

bool Interrupted() { return g_interrupted.load() != 0; }

int LoadCarrier(const std::string& path, JPEG_STEG& carrier) {
  Bitmap picture;
  try {
    if (!LoadPictureFile(picture, FromUtf8(path))) {
      PrintError(path + ": файл отсутствует или его формат не поддерживается");
      return ExitRefused;
    }
  } catch (const std::exception& e) {
    PrintError(path + ": " + e.what());
    return ExitRefused;
  }
  carrier.LoadBitmap(picture);
  return ExitOk;
}

void PrintOutputExists(const Text& path) {
  PrintError("Файл уже существует: " + ToUtf8(path) + " (чтобы заменить его, укажите --force)");
}

}  // namespace quarnel::cli
