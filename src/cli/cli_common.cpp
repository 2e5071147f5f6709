/*
 * Shared command-line plumbing for the commands that take a picture and a password: the options
 * they have in common, password reading, interrupt handling, decoding of user text, picture
 * loading, output paths and JSON text. A command passes each argument to TakeSharedArgument first,
 * which hands password options on to TakePasswordOption; the chosen source, kept in
 * PasswordOptions, is read later by ReadPassword through ReadLine and FinishLine. Ctrl-C and
 * SIGTERM only set g_interrupted while an InterruptGuard is alive, and ReadLine, Interrupted and
 * InterruptExitCode all read that flag. The flag and the two saved sigaction records are the only
 * state shared between calls.
 */
#include "cli/cli_common.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <strings.h>

#include "payload/key_location.h"
#include "payload/messages.h"
#include "picture/codec.h"
#include "settings/settings.h"

namespace quarnel::cli {

namespace {

// Longest password line accepted; anything longer is a wrong file rather than a password.
constexpr size_t kMaxPasswordBytes = 64 * 1024;

// Holds the number of the last signal caught, or 0 when none has arrived; each new InterruptGuard
// resets it to 0.
std::atomic<int> g_interrupted{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

// The signal number is stored rather than a plain true, so InterruptExitCode can tell SIGTERM from
// SIGINT; a later signal overwrites an earlier one.
extern "C" void OnInterrupt(int signal) { g_interrupted.store(signal); }

// The handlers that were in place before the guard; its destructor puts them back.
struct sigaction g_oldInt {};
struct sigaction g_oldTerm {};

// Line is a line read, even one ended by end of input; Empty is end of input before any byte;
// TooLong and Error end the read; Cancelled means a signal was caught.
enum class LineResult { Line, Empty, TooLong, Error, Cancelled };

// Reads up to the first line feed from fd, a byte at a time so nothing behind the line is consumed.
// poll() is never restarted after a signal, so Ctrl-C ends the wait even while a terminal is idle.
LineResult ReadLine(int fd, std::string& line) {
  line.clear();
  bool any = false;
  for (;;) {
    // The flag is checked before every wait, so a signal caught between two bytes ends the read at
    // once.
    if (Interrupted()) return LineResult::Cancelled;
    pollfd p{fd, POLLIN, 0};
    // The 200 ms timeout makes the loop recheck the flag at least five times a second, even when
    // no signal ends the poll.
    const int ready = ::poll(&p, 1, 200);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return LineResult::Error;
    }
    // A timeout only loops back to the interrupt check.
    if (ready == 0) continue;
    char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0) {
      // EAGAIN covers a non-blocking descriptor that poll reported ready but that had nothing to
      // read.
      if (errno == EINTR || errno == EAGAIN) continue;
      return LineResult::Error;
    }
    // At end of input a partial line still counts, but nothing at all gives Empty. So a file
    // holding only "\n" yields an empty password, while an empty file is refused.
    if (n == 0) return any ? LineResult::Line : LineResult::Empty;
    any = true;
    if (c == '\n') break;
    // The length is tested before the push, so a line of exactly kMaxPasswordBytes bytes is
    // accepted and one byte more gives TooLong; the rest of the input stays unread.
    if (line.size() >= kMaxPasswordBytes) return LineResult::TooLong;
    line.push_back(c);
  }
  // One trailing carriage return is dropped, so a file with CRLF line ends gives the same
  // password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return LineResult::Line;
}

// Turns terminal echo off for its lifetime; the old settings come back on every way out.
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd) {
    // When fd is no terminal, tcgetattr fails, echo stays as it was and the destructor does
    // nothing.
    if (::tcgetattr(fd_, &saved_) != 0) return;
    termios quiet = saved_;
    // Only echo and the echo of erase and kill are cleared; canonical mode stays, so the terminal
    // still hands over the line when Enter is pressed.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
    // TCSAFLUSH drops input not yet read, so anything typed before echo went off is not taken as
    // part of the password.
    active_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    // The old settings come back only when the change took hold.
    if (active_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

// Closes the descriptor when the scope ends; a negative one is ignored.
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

// Turns a read into the password or into nullopt with exitCode set. Only Line can succeed, and
// even then DecodeInput may refuse the bytes and print its own message.
std::optional<Text> FinishLine(LineResult result, const std::string& line, int& exitCode) {
  switch (result) {
    case LineResult::Line:
      if (std::optional<Text> text = DecodeInput(line, "Пароль")) return text;
      exitCode = ExitRefused;
      break;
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
      // The exit code depends on which signal arrived: SIGTERM gives a different code from Ctrl-C.
      PrintError(msg::Cancelled);
      exitCode = InterruptExitCode();
      break;
  }
  return std::nullopt;
}

}  // namespace

// Command help prints this text through a %s conversion, after the password help.
const char* const kExitCodeHelp =
    "Коды завершения:\n"
    "  0    успех\n"
    "  1    данные отклонены: сообщение программы, неверный ключ или пароль, файл результата\n"
    "       уже существует или не является обычным файлом\n"
    "  2    ошибка в командной строке или нет способа получить пароль\n"
    "  3    превышен лимит итераций, файл не сохранён (hide)\n"
    "  4    ошибка чтения или записи файла, стандартного ввода или вывода\n"
    "  130  прервано (Ctrl-C)\n"
    "  143  завершено сигналом SIGTERM\n";

const char* const kPasswordHelp =
    "Пароль (в командной строке не указывается):\n"
    "  без параметров          спросить на терминале, ввод не отображается\n"
    "  --password-file ФАЙЛ    первая строка файла (\"-\" — стандартного ввода)\n"
    "  --password-stdin        первая строка стандартного ввода (на терминале без эха)\n"
    "  --no-password           пустой пароль (как пустое поле в окне программы)\n"
    "  Пустая строка означает пустой пароль; пустой файл или поток отклоняется.\n"
    "  Пароль читается в UTF-8 (в 8-битной локали — в её кодировке). При сокрытии\n"
    "  символы вне windows-1251 (и её замен вроде é -> e) не принимаются.\n"
    "  Без терминала один из этих параметров обязателен.\n";

// The search starts from the environment's settings and the executable's folder; only the path of
// the file found is kept.
Text DefaultKeyFilePath() { return FindKeyFile(KeyLookupFromEnvironment(ExecutableDir())).path; }

// Expects args[i] to be the option itself. On success i rests on the value, so the caller's loop
// increment steps past it; on failure i is unchanged.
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
    PrintError(
        "Пароль в командной строке не принимается (его видят другие программы). "
        "Используйте --password-file ФАЙЛ или --password-stdin.");
    return ExitUsage;
  } else {
    // -1 tells TakeSharedArgument that the caller should try its own options.
    return -1;
  }
  // A second password option, even the same one repeated, is a usage error.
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
    // As --text-file and --file take it: "-" is standard input (./- names a file called "-").
    if (*value == "-") options.source = PasswordSource::Stdin;
  }
  return ExitOk;
}

SharedArg TakeSharedArgument(const Args& args, size_t& i, SharedArgs& shared, std::string& error) {
  const std::string& a = args[i];
  // Anything after "--", anything not starting with '-', and a bare "-" is the picture operand.
  // Only one is allowed, so "a.png -- -b.png" is refused on "-b.png".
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
    // The message was already printed by TakePasswordOption, so the empty error tells the caller
    // to print only the usage.
    error.clear();
    return SharedArg::Error;
  }
  return SharedArg::Other;
}

std::optional<Text> ReadPassword(const PasswordOptions& options, int& exitCode) {
  std::string line;
  switch (options.source) {
    case PasswordSource::None:
      // No reading at all: the password is empty text.
      return Text();
    case PasswordSource::File: {
      // Read as a stream, so a pipe such as --password-file <(command) works as well as a file.
      const int fd = ::open(options.file.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        PrintError("Не удалось открыть файл \"" + ToUtf8(ArgPath(options.file)) + "\": " + std::strerror(errno));
        exitCode = ExitIo;
        return std::nullopt;
      }
      FdCloser closer(fd);
      // FdCloser closes the descriptor once FinishLine has returned; only the first line of the
      // file is read.
      return FinishLine(ReadLine(fd, line), line, exitCode);
    }
    case PasswordSource::Stdin: {
      // Piped or redirected standard input is read without a prompt and without touching echo.
      if (!::isatty(STDIN_FILENO)) return FinishLine(ReadLine(STDIN_FILENO, line), line, exitCode);
      // Typed at a terminal after all: without echo, as the prompt would read it. The prompt comes once
      // echo is off, so nothing typed after it is shown.
      LineResult result;
      {
        EchoOff echoOff(STDIN_FILENO);
        std::fputs("Пароль: ", stderr);
        std::fflush(stderr);
        result = ReadLine(STDIN_FILENO, line);
      }
      // By now EchoOff's destructor has restored echo; the line feed stands in for the Enter that
      // was not shown.
      std::fputc('\n', stderr);
      return FinishLine(result, line, exitCode);
    }
    case PasswordSource::Terminal:
      break;
  }
  // The terminal case opens the controlling terminal directly, so it works while standard input
  // and output are redirected; O_NOCTTY keeps the open from making it the controlling terminal.
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) {
    PrintError(
        "Нет терминала для ввода пароля: укажите --password-file ФАЙЛ, --password-stdin "
        "или --no-password.");
    exitCode = ExitUsage;
    return std::nullopt;
  }
  FdCloser closer(tty);
  // Here the prompt is written before echo goes off, unlike the standard-input case.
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

// The flag is reset so that a signal caught under an earlier guard does not count now.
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

// The flag is left as it is, so Interrupted still reports a signal after the guard ends.
InterruptGuard::~InterruptGuard() {
  ::sigaction(SIGINT, &g_oldInt, nullptr);
  ::sigaction(SIGTERM, &g_oldTerm, nullptr);
}

bool Interrupted() { return g_interrupted.load() != 0; }

// Any stored signal other than SIGTERM counts as a Ctrl-C.
int InterruptExitCode() { return g_interrupted.load() == SIGTERM ? ExitTerminated : ExitCancelled; }

namespace {

// The locale's bytes as UTF-8, when its character set is a legacy one that reads every byte sequence.
std::optional<std::string> FromLocale(std::string_view bytes) {
  // UTF-8 has already been tried by DecodeInput, and the other codeset named here is skipped too,
  // so only the remaining character sets are converted.
  const char* codeset = ::nl_langinfo(CODESET);
  if (!codeset || ::strcasecmp(codeset, "UTF-8") == 0 || ::strcasecmp(codeset, "ANSI_X3.4-1968") == 0)
    return std::nullopt;
  const iconv_t cd = ::iconv_open("UTF-8", codeset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Four output bytes per input byte, plus four, covers the longest UTF-8 character for each input
  // byte; 10 input bytes get a 44-byte buffer.
  std::string out(bytes.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* o = out.data();
  size_t outLeft = out.size();
  const size_t result = ::iconv(cd, &in, &inLeft, &o, &outLeft);
  ::iconv_close(cd);
  // An invalid or incomplete sequence, or any input left over, refuses the whole conversion.
  if (result == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

std::optional<Text> DecodeInput(std::string_view bytes, const std::string& what) {
  // UTF-8 comes first, so the locale's character set is tried only for bytes that are not valid
  // UTF-8; its result is checked again as strict UTF-8.
  if (std::optional<Text> text = FromUtf8Strict(bytes)) return text;
  if (const std::optional<std::string> utf8 = FromLocale(bytes)) {
    if (std::optional<Text> text = FromUtf8Strict(*utf8)) return text;
  }
  PrintError(what +
             " не в кодировке UTF-8 и не в кодировке локали; такие байты не угадываются. "
             "Сохраните его в UTF-8 (например, iconv -f CP1251 -t UTF-8).");
  return std::nullopt;
}

int FileErrorExit(const FileError& e) {
  PrintError(e.what());
  // Only FileFault::Io maps to ExitIo; every other fault is a refusal.
  return e.Fault() == FileFault::Io ? ExitIo : ExitRefused;
}

// Device and inode of the named file are compared with those of descriptor 1; a name that cannot
// be stat'ed is not standard output.
bool IsStandardOutput(const std::string& given) {
  struct stat st {};
  struct stat out {};
  // /dev/stdout, /dev/fd/1 and the like are standard output whatever it is, never a file to make.
  return given == "-" ||
      (::stat(given.c_str(), &st) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 && st.st_dev == out.st_dev &&
       st.st_ino == out.st_ino);
}

// given must not be empty, as its last character is read. With defaultName "pic.jpg", both "out/"
// and an existing folder "out" give "out/pic.jpg".
Text OutputPath(const std::string& given, const Text& defaultName, bool& toStdout) {
  toStdout = IsStandardOutput(given);
  if (toStdout) return Text();
  struct stat st {};
  const bool folder = given.back() == '/' || (::stat(given.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  if (!folder) return ArgPath(given);
  return ArgPath(given.back() == '/' ? given : given + "/") + defaultName;
}

// A dot at position 0 is no extension: ".hidden" stays whole, while "a.b.png" gives "a.b".
Text PictureStem(const std::string& picture) {
  const Text name = PathFileName(ArgPath(picture));
  const size_t dot = name.rfind(u'.');
  return dot == Text::npos || dot == 0 ? name : name.substr(0, dot);
}

int CheckOutputPath(const Text& path) {
  const std::string bytes = PathBytes(path);
  const size_t slash = bytes.rfind('/');
  // The folder is what comes before the last slash: "/tmp/x.jpg" gives "/tmp", "/x.jpg" gives "/",
  // and "x.jpg" gives ".".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : bytes.substr(0, slash);
  struct stat st {};
  // A folder part that exists but is no folder is reported as ENOTDIR.
  const int err = ::stat(folder.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (err != 0) {
    PrintError("Папка для файла результата недоступна: " + ToUtf8(PathFromBytes(folder)) + ": " + std::strerror(err));
    return ExitIo;
  }
  // A missing file passes; stat follows links, so a link to a regular file passes too.
  if (::stat(bytes.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    PrintError("Файл результата \"" + ToUtf8(path) +
               "\" — не обычный файл (папка, устройство или канал) "
               "и не заменяется. Для стандартного вывода укажите -o -.");
    return ExitRefused;
  }
  return ExitOk;
}

// The file is opened only to tell an unreadable file from an unsupported one and is closed at
// once; LoadPictureFile then opens it again.
int LoadPicture(const std::string& path, Bitmap& picture) {
  const Text file = ArgPath(path);
  const std::string shown = ToUtf8(file);
  // A file that cannot be opened is an input/output error, not a refusal of its content.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    PrintError("Не удалось открыть файл \"" + shown + "\": " + std::strerror(errno));
    return ExitIo;
  }
  ::close(fd);
  PictureLoadNotes notes;
  try {
    // false means an unknown format; a FileError keeps its own fault, while any other exception
    // counts as broken content.
    if (!LoadPictureFile(picture, file, &notes)) {
      PrintError(shown + ": формат не поддерживается (нужен PNG, JPEG, GIF или BMP с таким расширением)");
      return ExitRefused;
    }
  } catch (const FileError& e) {
    return FileErrorExit(e);
  } catch (const std::exception& e) {
    PrintError(shown + ": " + e.what());
    return ExitRefused;
  }
  // Still usable: what is there hides a secret as well as a whole picture, but the user should know.
  if (notes.incomplete)
    PrintError("Внимание: " + shown + ": изображение неполное (файл обрезан), недостающая часть серая.");
  return ExitOk;
}

int LoadCarrier(const std::string& path, Carrier& carrier) {
  Bitmap picture;
  if (const int code = LoadPicture(path, picture); code != ExitOk) return code;
  carrier.LoadBitmap(picture);
  return ExitOk;
}

void PrintOutputExists(const Text& path) {
  PrintError("Файл уже существует: " + ToUtf8(path) + " (чтобы заменить его, укажите --force)");
}

// Bytes from 0x80 up pass through unchanged, apart from C1 controls, so valid UTF-8 stays valid.
std::string JsonString(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // DEL and the C1 controls (UTF-8 C2 80..C2 9F) are escaped as well: a terminal may act on them.
    const bool c1 = c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0 &&
        static_cast<unsigned char>(s[i + 1]) >= 0x80;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F || c1) {
          const unsigned code = c1 ? static_cast<unsigned char>(s[++i]) : c;
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", code);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

void PrintError(const Text& message) { PrintError(ToUtf8(message)); }

void PrintError(std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
}

// An empty string is refused first, because strtol reads "" as 0 with end already at the
// terminator.
bool ParseInt(const std::string& s, long lo, long hi, long& out) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  // strtol allows leading spaces and a sign; errno catches values beyond long, and out is left
  // unchanged on any failure.
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace quarnel::cli
