// quarnel-cli hide: the add-secret dialog's command, with the progress dialog as a line on stderr.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "carrier/jpeg_steg.h"
#include "carrier/random.h"
#include "cli/cli_common.h"
#include "cli/cli_util.h"
#include "cli/commands.h"
#include "payload/hide_command.h"
#include "payload/messages.h"
#include "picture/codec.h"
#include "picture/file_io.h"
#include "worker/embed_loop.h"

namespace quarnel::cli {

namespace {

const char* const kHideUsage =
    "Использование: quarnel-cli hide ИЗОБРАЖЕНИЕ (--text ТЕКСТ | --text-file ФАЙЛ | --file ФАЙЛ)\n"
    "                 -o ВЫХОД [--quality 80..100] [--no-password | --password-file ФАЙЛ |\n"
    "                 --password-stdin] [--key ФАЙЛ_КЛЮЧЕЙ] [--repair nudge|shift|exact]\n"
    "                 [--force] [--json] [--quiet]\n";

const char* const kHideHelp =
    "\n"
    "Прячет текст или файл в изображении (PNG, JPEG, GIF или BMP) и сохраняет результат\n"
    "как JPEG. Вместимость изображения показывает quarnel-cli info.\n"
    "\n"
    "Секрет (ровно один из трёх):\n"
    "  --text ТЕКСТ           текст\n"
    "  --text-file ФАЙЛ       текст из файла в кодировке UTF-8\n"
    "  --file ФАЙЛ            файл; его имя сохраняется вместе с содержимым\n"
    "\n"
    "Параметры:\n"
    "  -o ВЫХОД               файл результата; \".jpg\" добавляется, если его нет\n"
    "  --quality N            качество JPEG от 80 до 100, по умолчанию 90\n"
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
    "Коды завершения:\n"
    "  0    изображение сохранено\n"
    "  1    данные отклонены (нет данных, не хватает места, нет файла ключей,\n"
    "       файл результата уже существует)\n"
    "  2    ошибка в командной строке или нет способа получить пароль\n"
    "  3    превышен лимит итераций, файл не сохранён\n"
    "  4    ошибка чтения или записи файла\n"
    "  130  прервано (Ctrl-C)\n";

struct HideOptions {
  std::string picture;
  SecretPage page = SecretPage::Text;
  std::string text;          // --text
  std::string textFile;      // --text-file
  std::string dataFile;      // --file
  std::string output;
  long quality = 90;
  PasswordOptions password;
  std::string keyFile;
  std::optional<RepairStrategy> repair;
  bool force = false;
  bool json = false;
  bool quiet = false;
};

int UsageError(const std::string& message) {
  if (!message.empty()) PrintError(message);
  std::fputs(kHideUsage, stderr);
  std::fputs("Подробнее: quarnel-cli hide --help\n", stderr);
  return ExitUsage;
}

// Fills options from args; returns ExitOk, or the exit code with the message printed.
// help is set when --help asks for the help text instead.
int ParseHide(const Args& args, HideOptions& o, bool& help) {
  int sources = 0;
  SharedArgs shared{o.picture, o.password, o.force, o.json};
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
        if (!ParseInt(*value, 80, 100, o.quality))
          return UsageError("Качество должно быть целым числом от 80 до 100: " + *value);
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
  if (sources != 1) return UsageError("Укажите ровно один секрет: --text, --text-file или --file.");
  if (o.output.empty()) return UsageError("Не указан файл результата (-o).");
  return ExitOk;
}

// The text as the desktop text box delivers it: every line break a CR LF.
Text WithCrLf(const Text& text) {
  Text out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) out.push_back(u'\r');
    out.push_back(text[i]);
  }
  return out;
}

// Largest text file worth reading: far beyond what the largest picture can carry.
constexpr int64_t kMaxTextFileBytes = 64 * 1024 * 1024;

// Reads a UTF-8 text file (a leading byte-order mark dropped). Returns the exit code on failure.
int ReadTextFile(const std::string& path, Text& text) {
  const Text p = FromUtf8(path);
  if (!FileExists(p)) {
    PrintError(msg::DataFileMissing);
    return ExitRefused;
  }
  if (FileSizeOf(p) > kMaxTextFileBytes) {
    PrintError(msg::TooLarge);
    return ExitRefused;
  }
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadWholeFile(p, static_cast<size_t>(kMaxTextFileBytes));
  } catch (const FileError& e) {
    PrintError(e.what());
    return ExitIo;
  }
  std::string_view utf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  text = FromUtf8(utf8);
  return ExitOk;
}

class Progress {
 public:
  explicit Progress(bool shown) : shown_(shown), start_(std::chrono::steady_clock::now()) {}

  int64_t ElapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)
        .count();
  }
  // Shows iteration k (1-based) of the limit.
  void Update(int32_t k) {
    if (!shown_) return;
    constexpr int kWidth = 10;
    const int filled = static_cast<int>(static_cast<int64_t>(k) * kWidth / IterationLimit);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kWidth - filled), '.');
    const int64_t tenths = ElapsedMs() / 100;
    std::fprintf(stderr, "\rИтерация %d из %d [%s] %lld,%lld с\033[K", k, IterationLimit, bar.c_str(),
                 static_cast<long long>(tenths / 10), static_cast<long long>(tenths % 10));
    std::fflush(stderr);
    drawn_ = true;
  }
  void Clear() {
    if (!drawn_) return;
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
  std::snprintf(buf, sizeof buf, "%lld.%03lld", static_cast<long long>(ms / 1000),
                static_cast<long long>(ms % 1000));
  return buf;
}

}  // namespace

int RunHide(const Args& args) {
  HideOptions o;
  bool help = false;
  if (const int code = ParseHide(args, o, help); code != ExitOk) return code;
  if (help) {
    std::fputs(kHideUsage, stdout);
    std::printf(kHideHelp, kPasswordHelp);
    return ExitOk;
  }

  RandomizeFromClock();
  InterruptGuard guard;

  JPEG_STEG carrier;
  if (const int code = LoadCarrier(o.picture, carrier); code != ExitOk) return code;
  if (o.repair) carrier.Strategy = *o.repair;

  HideRequest request;
  request.sourceImageLoaded = true;
  request.page = o.page;
  request.quality = static_cast<int32_t>(o.quality);
  request.carrierCapacity = carrier.Capacity;
  request.keyFilePath = o.keyFile.empty() ? DefaultKeyFilePath() : FromUtf8(o.keyFile);
  if (o.page == SecretPage::File) {
    request.dataFilePath = FromUtf8(o.dataFile);
  } else if (!o.textFile.empty()) {
    Text text;
    if (const int code = ReadTextFile(o.textFile, text); code != ExitOk) return code;
    request.text = WithCrLf(text);
  } else {
    request.text = WithCrLf(FromUtf8(o.text));
  }

  uint32_t dataSize = 0;
  if (const Text message = CheckHideRequest(request, dataSize); !message.empty()) {
    PrintError(message);
    return ExitRefused;
  }
  const Text outputName = WithExtension(FromUtf8(o.output), u".jpg");
  std::error_code ec;
  if (!o.force && std::filesystem::exists(std::filesystem::path(ToUtf8(outputName)), ec)) {
    PrintOutputExists(outputName);
    return ExitRefused;
  }
  // Found out now rather than after the whole embedding.
  const std::filesystem::path folder = std::filesystem::path(ToUtf8(outputName)).parent_path();
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
    PrintError("Папка для файла результата не существует: " + folder.string());
    return ExitIo;
  }

  int code = ExitOk;
  const std::optional<Text> password = ReadPassword(o.password, code);
  if (!password) return code;
  request.password = *password;

  KeyFile keys;
  Cryptor cryptor;
  if (const Text message = PrepareHide(request, dataSize, outputName, keys, cryptor, carrier);
      !message.empty()) {
    PrintError(message);
    return ExitRefused;
  }

  Progress progress(!o.quiet && !o.json && ::isatty(STDERR_FILENO));
  EmbedHooks hooks;
  hooks.terminated = [] { return Interrupted(); };
  hooks.onIteration = [&progress] { progress.Update(IterationCount.load() + 1); };
  EmbedOutcome outcome;
  try {
    WriteOptions write;
    write.replaceExisting = o.force;  // a file that appeared during the run is not replaced either
    outcome = RunEmbedLoop(carrier, hooks, write);
  } catch (const FileError& e) {
    progress.Clear();
    PrintError(e.what());
    return ExitIo;
  } catch (const PictureError& e) {
    progress.Clear();
    PrintError(e.what());
    return ExitRefused;
  }
  progress.Clear();
  const int64_t ms = progress.ElapsedMs();

  // The successful iteration is not among the counted unsuccessful ones.
  const int32_t iterations = IterationCount.load() + (outcome == EmbedOutcome::Succeeded ? 1 : 0);
  const char* result = "saved";
  code = ExitOk;
  if (outcome == EmbedOutcome::LimitReached) {
    result = "limit";
    code = ExitLimit;
    PrintError(msg::LimitReached);
  } else if (outcome == EmbedOutcome::Cancelled) {
    result = "cancelled";
    code = ExitCancelled;
    PrintError("Отменено.");
  } else if (!o.quiet && !o.json) {
    std::printf("%s\n", ToUtf8(msg::Saved).c_str());
  }
  if (o.json) {
    std::printf("{\"output\": %s, \"quality\": %d, \"bytes\": %u, \"capacity\": %d, \"iterations\": %d, "
                "\"seconds\": %s, \"result\": \"%s\"}\n",
                JsonString(ToUtf8(outputName)).c_str(), carrier.Quality, dataSize, carrier.Capacity,
                iterations, JsonSeconds(ms).c_str(), result);
  }
  return code;
}

}  // namespace quarnel::cli
