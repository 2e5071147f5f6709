// quarnel-cli hide: the add-secret dialog's command, with the progress dialog as a line on stderr.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "carrier/carrier.h"
#include "carrier/random.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "payload/hide_command.h"
#include "payload/messages.h"
#include "payload/text_encoding.h"
#include "picture/codec.h"
#include "platform/file_io.h"
#include "settings/settings.h"
#include "worker/embed_loop.h"

namespace quarnel::cli {

namespace {

// printf formats: the quality range, then its default, the password help and the exit codes.
const char* const kHideUsage =
    "Использование: quarnel-cli hide ИЗОБРАЖЕНИЕ (--text ТЕКСТ | --text-file ФАЙЛ | --file ФАЙЛ)\n"
    "                 -o ВЫХОД [--quality %d..%d] [--no-password | --password-file ФАЙЛ |\n"
    "                 --password-stdin] [--key ФАЙЛ_КЛЮЧЕЙ] [--repair nudge|shift|exact]\n"
    "                 [--force] [--json] [--quiet]\n";

// RunHide prints this after the usage line with five arguments, filling the conversions in order;
// a literal percent sign here would have to be doubled.
const char* const kHideHelp =
    "\n"
    "Прячет текст или файл в изображении (PNG, JPEG, GIF или BMP) и сохраняет результат\n"
    "как JPEG. Вместимость изображения показывает quarnel-cli info.\n"
    "\n"
    "Секрет (ровно один из трёх):\n"
    "  --text ТЕКСТ           текст\n"
    "  --text-file ФАЙЛ       текст из файла: UTF-8 (с меткой порядка байтов или без)\n"
    "                         или UTF-16 с меткой; - — стандартный ввод\n"
    "  --file ФАЙЛ            файл; его имя сохраняется вместе с содержимым;\n"
    "                         - — стандартный ввод (имя secret.bin)\n"
    "\n"
    "Параметры:\n"
    "  -o ВЫХОД               файл результата; \".jpg\" добавляется, если его нет;\n"
    "                         ПАПКА/ — имя исходного изображения с .jpg в этой папке;\n"
    "                         - — стандартный вывод (не терминал)\n"
    "  --quality N            качество JPEG от %d до %d, по умолчанию %d\n"
    "  --key ФАЙЛ_КЛЮЧЕЙ      файл ключей; по умолчанию secret.key рядом с программой\n"
    "  --repair nudge|shift|exact\n"
    "                         способ исправления блоков: nudge — несколько пикселей,\n"
    "                         shift — весь блок, exact — весь блок с точным прогнозом;\n"
    "                         по умолчанию — как в окне программы\n"
    "  --force                заменить существующий файл результата\n"
    "  --json                 вывести итог одним объектом JSON\n"
    "  --quiet                не показывать ход работы и сообщение об успехе\n"
    "\n"
    "%s"
    "\n"
    "Ctrl-C прерывает работу; файл результата тогда не создаётся.\n"
    "\n"
    "%s";

// Filled by ParseHide. page follows the last secret option seen, but every secret option is
// counted, so giving more than one is refused after the loop.
struct HideOptions {
  std::string picture;
  SecretPage page = SecretPage::Text;
  std::string text;      // --text
  std::string textFile;  // --text-file
  std::string dataFile;  // --file
  std::string output;
  // A long, because ParseInt writes one; it is narrowed to int32_t when put into the request.
  long quality = DefaultJpegQuality;
  PasswordOptions password;
  std::string keyFile;
  // When unset, the carrier keeps the strategy it already has.
  std::optional<RepairStrategy> repair;
  bool force = false;
  bool json = false;
  bool quiet = false;
};

void PrintUsage(FILE* to) { std::fprintf(to, kHideUsage, MinJpegQuality, MaxJpegQuality); }

// An empty message prints no line of its own, for errors whose message is already on screen.
int UsageError(const std::string& message) {
  if (!message.empty()) PrintError(message);
  PrintUsage(stderr);
  std::fputs("Подробнее: quarnel-cli hide --help\n", stderr);
  return ExitUsage;
}

// Fills options from args; returns ExitOk, or the exit code with the message printed.
// help is set when --help asks for the help text instead.
int ParseHide(const Args& args, HideOptions& o, bool& help) {
  int sources = 0;
  // The shared fields are references into o, so the shared parse writes straight into the options.
  SharedArgs shared{o.picture, o.password, o.force, o.json};
  // Calls in the body may move i onto an option's value, which the increment then steps past.
  for (size_t i = 0; i < args.size(); ++i) {
    std::string error;
    switch (TakeSharedArgument(args, i, shared, error)) {
      case SharedArg::Taken:
        continue;
      case SharedArg::Help:
        help = true;
        return ExitOk;
      case SharedArg::Error:
        return UsageError(error);
      case SharedArg::Other:
        break;
    }
    const std::string& a = args[i];
    if (a == "--quiet" || a == "-q") {
      o.quiet = true;
    } else if (a == "--text" || a == "--text-file" || a == "--file" || a == "-o" || a == "--output" ||
               a == "--quality" || a == "--key" || a == "--repair") {
      const std::string* value = OptionValue(args, i);
      // OptionValue has already printed what is missing.
      if (!value) return UsageError("");
      if (a == "--text") {
        o.text = *value;
        o.page = SecretPage::Text;
        ++sources;
      } else if (a == "--text-file") {
        o.textFile = *value;
        o.page = SecretPage::Text;
        ++sources;
      } else if (a == "--file") {
        o.dataFile = *value;
        o.page = SecretPage::File;
        ++sources;
      } else if (a == "-o" || a == "--output") {
        o.output = *value;
      } else if (a == "--quality") {
        if (!ParseInt(*value, MinJpegQuality, MaxJpegQuality, o.quality))
          return UsageError("Качество должно быть целым числом от " + std::to_string(MinJpegQuality) + " до " +
                            std::to_string(MaxJpegQuality) + ": " + *value);
      } else if (a == "--key") {
        o.keyFile = *value;
      } else if (*value == "nudge") {
        o.repair = RepairStrategy::Nudge;
      } else if (*value == "shift") {
        o.repair = RepairStrategy::Shift;
      } else if (*value == "exact") {
        o.repair = RepairStrategy::Exact;
      } else {
        return UsageError("Способ исправления должен быть nudge, shift или exact: " + *value);
      }
    } else {
      return UsageError("Неизвестный параметр: " + a);
    }
  }
  if (o.picture.empty()) return UsageError("Не указано исходное изображение.");
  // "--text a --text b" counts two secrets and is refused.
  if (sources != 1) return UsageError("Укажите ровно один секрет: --text, --text-file или --file.");
  if (o.output.empty()) return UsageError("Не указан файл результата (-o).");
  // A terminal on standard output is refused before any work is done.
  if (IsStandardOutput(o.output) && ::isatty(STDOUT_FILENO))
    return UsageError("Стандартный вывод — терминал; JPEG туда не выводится. Перенаправьте его в файл или канал.");
  // Every reader of standard input counts, including --password-file "-", which TakePasswordOption
  // turned into Stdin. A password typed at the terminal reads /dev/tty, so it does not count.
  const int stdinUsers = (o.textFile == "-") + (o.dataFile == "-") + (o.password.source == PasswordSource::Stdin);
  if (stdinUsers > 1) return UsageError("Стандартный ввод может дать только что-то одно: секрет или пароль.");
  return ExitOk;
}

// Largest text file worth reading: far beyond what the largest picture can carry.
constexpr size_t kMaxTextFileBytes = 64 * 1024 * 1024;

// Reads a text file ("-": standard input) as DecodeTextFile takes it. Returns the exit code on failure.
int ReadTextFile(const std::string& path, Text& text) {
  std::vector<uint8_t> bytes;
  try {
    if (path == "-") {
      // A result longer than the limit is refused as too large.
      bytes = ReadWholeStream(STDIN_FILENO, kMaxTextFileBytes, "стандартный ввод");
      if (bytes.size() > kMaxTextFileBytes) {
        PrintError(msg::TooLarge);
        return ExitRefused;
      }
    } else {
      struct stat st {};
      // Only a missing file gets this message; any other stat failure is left for ReadWholeFile to
      // report.
      if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        PrintError(msg::DataFileMissing);
        return ExitRefused;
      }
      bytes = ReadWholeFile(ArgPath(path), kMaxTextFileBytes);
    }
  } catch (const FileError& e) {
    return FileErrorExit(e);
  }
  // DecodeTextFile returns an empty message when the bytes are text.
  if (const Text message = DecodeTextFile(bytes, text); !message.empty()) {
    PrintError(message);
    return ExitRefused;
  }
  return ExitOk;
}

// Reads a data file that tells no size (standard input, a pipe, a device, a file under /proc) up to one
// byte beyond what the picture carries; a regular file with a size is left to the hide command.
int PreloadDataFile(const std::string& path, uint32_t capacity, HideRequest& request) {
  const bool fromStdin = path == "-";
  // Standard input has no name of its own, so the stored name is secret.bin.
  request.dataFilePath = fromStdin ? Text(u"secret.bin") : ArgPath(path);
  struct stat st {};
  // Regular files with a size, folders and paths that cannot be stat'ed are left to the hide
  // command. A regular file of size 0 is read here, so a /proc file that reports no size still
  // gets its bytes.
  if (!fromStdin && (::stat(path.c_str(), &st) != 0 || (S_ISREG(st.st_mode) && st.st_size > 0) || S_ISDIR(st.st_mode)))
    return ExitOk;
  const int fd = fromStdin ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    PrintError("Не удалось открыть файл \"" + ToUtf8(request.dataFilePath) + "\": " + std::strerror(errno));
    return ExitIo;
  }
  try {
    request.dataFileBytes = ReadWholeStream(fd, capacity, ToUtf8(request.dataFilePath));
  } catch (const FileError& e) {
    // Only a descriptor opened here is closed; standard input stays open.
    if (!fromStdin) ::close(fd);
    return FileErrorExit(e);
  }
  if (!fromStdin) ::close(fd);
  return ExitOk;
}

// ElapsedMs also times the JSON report, so the clock runs even when nothing is drawn.
class Progress {
 public:
  explicit Progress(bool shown) : shown_(shown), start_(std::chrono::steady_clock::now()) {}

  int64_t ElapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
  }
  // Shows iteration k (1-based) of the limit.
  void Update(int32_t k) {
    if (!shown_) return;
    constexpr int kWidth = 10;
    // The product is taken in 64 bits before dividing; with a limit of 20, k = 5 fills 2 of the 10
    // cells.
    const int filled = static_cast<int>(static_cast<int64_t>(k) * kWidth / IterationLimit);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kWidth - filled), '.');
    // Tenths of a second with a decimal comma: 12345 ms prints as "12,3".
    const int64_t tenths = ElapsedMs() / 100;
    // \r returns to the start of the line, and the erase to the end of the line removes what a
    // longer earlier line left behind.
    std::fprintf(stderr, "\rИтерация %d из %d [%s] %lld,%lld с\033[K", k, IterationLimit, bar.c_str(),
                 static_cast<long long>(tenths / 10), static_cast<long long>(tenths % 10));
    std::fflush(stderr);
    drawn_ = true;
  }
  void Clear() {
    if (!drawn_) return;
    // Nothing is written when no line was drawn, so a hidden progress line never touches stderr.
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
  }

 private:
  bool shown_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
};

// Seconds as JSON wants them, whatever the locale's decimal separator.
std::string JsonSeconds(int64_t ms) {
  char buf[32];
  // 1234 ms gives "1.234", always with a point.
  std::snprintf(buf, sizeof buf, "%lld.%03lld", static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000));
  return buf;
}

// Puts the secret the options name into request: the data file's bytes where its size cannot be
// known beforehand, or the text. Returns the exit code on failure.
int ReadSecret(const HideOptions& o, const Carrier& carrier, HideRequest& request) {
  if (o.page == SecretPage::File) {
    // A negative capacity is read as 0.
    const uint32_t capacity = static_cast<uint32_t>(std::max<int32_t>(carrier.Capacity, 0));
    return PreloadDataFile(o.dataFile, capacity, request);
  }
  if (!o.textFile.empty()) {
    Text text;
    if (const int code = ReadTextFile(o.textFile, text); code != ExitOk) return code;
    // Text from a file and text from --text both go through WithCrLf before they are stored.
    request.text = WithCrLf(text);
    return ExitOk;
  }
  // The --text bytes are decoded the same way as a password, falling back to the locale's
  // character set.
  const std::optional<Text> text = DecodeInput(o.text, "Текст");
  if (!text) return ExitRefused;
  request.text = WithCrLf(*text);
  return ExitOk;
}

// The output's name, refused when it exists (without --force) or cannot be written.
int ResolveOutput(const HideOptions& o, Text& outputName, bool& toStdout) {
  outputName = OutputPath(o.output, PictureStem(o.picture) + u".jpg", toStdout);
  if (toStdout) return ExitOk;
  // A device or pipe named as it is keeps its name, so the refusal below names it.
  struct stat st {};
  // Without this, the name of a device or pipe would get .jpg added and the check below would look
  // at a different path.
  if (::stat(o.output.c_str(), &st) != 0 || S_ISREG(st.st_mode)) outputName = WithExtension(outputName, u".jpg");
  if (const int code = CheckOutputPath(outputName); code != ExitOk) return code;
  // lstat counts a symbolic link at the name as existing, even one that points nowhere.
  if (!o.force && ::lstat(PathBytes(outputName).c_str(), &st) == 0) {
    PrintOutputExists(outputName);
    return ExitRefused;
  }
  return ExitOk;
}

// Runs the embed-and-verify loop, with the progress line on a terminal. Returns the exit code when the
// loop failed with an error.
int Embed(const HideOptions& o, bool toStdout, Carrier& carrier, Progress& progress, EmbedResult& run) {
  EmbedHooks hooks;
  // The loop polls this hook, so Ctrl-C stops it between iterations and no output file is made.
  hooks.terminated = [] { return Interrupted(); };
  hooks.onIteration = [&progress](int32_t failed) { progress.Update(failed); };
  try {
    WriteOptions write;
    write.replaceExisting = o.force;  // a file that appeared during the run is not replaced either
    // With a stream set, the JPEG goes to descriptor 1 instead of a named file.
    if (toStdout) write.stream = STDOUT_FILENO;
    run = RunEmbedLoop(carrier, hooks, write);
  } catch (const FileError& e) {
    // The line is cleared first, so the error message does not land on the progress line.
    progress.Clear();
    return FileErrorExit(e);
  } catch (const PictureError& e) {
    progress.Clear();
    PrintError(e.what());
    return ExitRefused;
  }
  progress.Clear();
  return ExitOk;
}

// Says how the run ended, in words or as JSON; returns the exit code that goes with it.
int ReportHide(const HideOptions& o, const Carrier& carrier, const EmbedResult& run, const Text& outputName,
               bool toStdout, uint32_t dataSize, int64_t ms) {
  const char* result = "saved";
  int code = ExitOk;
  // Reaching the limit and being cancelled each print a message and return their own exit code;
  // only a saved result returns ExitOk.
  if (run.outcome == EmbedOutcome::LimitReached) {
    result = "limit";
    code = ExitLimit;
    PrintError(msg::LimitReached);
  } else if (run.outcome == EmbedOutcome::Cancelled) {
    result = "cancelled";
    code = InterruptExitCode();
    PrintError(msg::Cancelled);
  } else if (!o.quiet && !o.json) {
    // Standard output may be carrying the picture itself.
    std::fprintf(toStdout ? stderr : stdout, "%s\n", ToUtf8(msg::Saved).c_str());
  }
  if (o.json) {
    // For standard output the name is "-", and the JSON goes to stderr, since stdout holds the
    // picture.
    std::fprintf(toStdout ? stderr : stdout,
                 "{\"output\": %s, \"quality\": %d, \"bytes\": %u, \"capacity\": %d, \"iterations\": %d, "
                 "\"seconds\": %s, \"result\": \"%s\"}\n",
                 toStdout ? "\"-\"" : JsonString(ToUtf8(outputName)).c_str(), carrier.Quality, dataSize,
                 carrier.Capacity, run.RoundTrips(), JsonSeconds(ms).c_str(), result);
  }
  return code;
}

}  // namespace

int RunHide(const Args& args) {
  HideOptions o;
  bool help = false;
  if (const int code = ParseHide(args, o, help); code != ExitOk) return code;
  if (help) {
    PrintUsage(stdout);
    std::printf(kHideHelp, MinJpegQuality, MaxJpegQuality, DefaultJpegQuality, kPasswordHelp, kExitCodeHelp);
    return ExitOk;
  }

  // The random source is seeded only on the working path; help returns before it.
  RandomizeFromClock();
  // From here to the end of RunHide, Ctrl-C and SIGTERM only set the flag.
  InterruptGuard guard;

  Carrier carrier;
  if (const int code = LoadCarrier(o.picture, carrier); code != ExitOk) return code;
  if (o.repair) carrier.Strategy = *o.repair;

  HideRequest request;
  request.sourceImageLoaded = true;
  request.page = o.page;
  request.quality = static_cast<int32_t>(o.quality);
  request.carrierCapacity = carrier.Capacity;
  request.keyFilePath = o.keyFile.empty() ? DefaultKeyFilePath() : ArgPath(o.keyFile);
  // The secret is read after the carrier is loaded, since a data file without a known size is read
  // only up to the carrier's capacity.
  if (const int code = ReadSecret(o, carrier, request); code != ExitOk) return code;
  uint32_t dataSize = 0;
  // CheckHideRequest fills dataSize, which is later reported as "bytes".
  if (const Text message = CheckHideRequest(request, dataSize); !message.empty()) {
    PrintError(message);
    return ExitRefused;
  }
  bool toStdout = false;
  Text outputName;
  // The output is checked before the password prompt, so nobody types a password for a run that
  // will be refused.
  if (const int code = ResolveOutput(o, outputName, toStdout); code != ExitOk) return code;

  int code = ExitOk;
  const std::optional<Text> password = ReadPassword(o.password, code);
  if (!password) return code;
  request.password = *password;

  KeyFile keys;
  Cryptor cryptor;
  if (const Text message = PrepareHide(request, dataSize, outputName, keys, cryptor, carrier); !message.empty()) {
    PrintError(message);
    // Only an unreadable data or key file maps to ExitIo; every other message is a refusal.
    return message == msg::DataFileUnreadable || message == msg::KeyFileUnreadable ? ExitIo : ExitRefused;
  }

  // Progress is drawn only on a terminal stderr, and not with --quiet or --json.
  Progress progress(!o.quiet && !o.json && ::isatty(STDERR_FILENO));
  EmbedResult run;
  if (const int failed = Embed(o, toStdout, carrier, progress, run); failed != ExitOk) return failed;
  // The time counts from the Progress object's construction, so it covers the embed loop and not
  // the loading or the password.
  return ReportHide(o, carrier, run, outputName, toStdout, dataSize, progress.ElapsedMs());
}

}  // namespace quarnel::cli
