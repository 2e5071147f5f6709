// quarnel-cli reveal: the extract-secret dialog's command; the text goes to stdout or a file, a hidden
// file under its stored name.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "carrier/carrier.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "payload/messages.h"
#include "payload/reveal_command.h"
#include "payload/text_encoding.h"
#include "platform/file_io.h"

namespace quarnel::cli {

namespace {

// Short usage: printed alone after a usage error and before the long text on --help.
const char* const kRevealUsage =
    "Использование: quarnel-cli reveal ИЗОБРАЖЕНИЕ [--no-password | --password-file ФАЙЛ |\n"
    "                 --password-stdin] [-o ПУТЬ] [--encoding КОДИРОВКА] [--force]\n"
    "                 [--key ФАЙЛ_КЛЮЧЕЙ] [--json] [--raw]\n";

// Its two %s take kPasswordHelp and kExitCodeHelp in RunReveal's printf, so the string must keep
// exactly those two conversions.
const char* const kRevealHelp =
    "\n"
    "Извлекает секрет, спрятанный командой hide (или программой в окне).\n"
    "\n"
    "Спрятанный текст без -o выводится в стандартный вывод в UTF-8; переводы строк\n"
    "CR LF заменяются на LF, а на терминале в конце добавляется перевод строки и\n"
    "управляющие символы показываются видимыми (^[, ^M, M-^[), как у cat -v.\n"
    "С -o текст сохраняется в файл как есть (с CR LF) в выбранной кодировке с её\n"
    "меткой порядка байтов.\n"
    "Спрятанный файл сохраняется по пути -o (если это папка — в неё) или под своим\n"
    "сохранённым именем в текущей папке. Из имени убираются путь, управляющие\n"
    "символы, знаки направления письма (U+202E и подобные) и точки в начале.\n"
    "\n"
    "Параметры:\n"
    "  -o ПУТЬ                куда сохранить текст или файл; ПАПКА/ — в эту папку\n"
    "                         (текст — под именем изображения с .txt); - — в\n"
    "                         стандартный вывод как есть (не на терминал)\n"
    "  --encoding КОДИРОВКА   кодировка текста для -o: ansi, ascii, utf16le, utf16be,\n"
    "                         utf8 (по умолчанию), utf7\n"
    "  --force                заменить существующий файл\n"
    "  --key ФАЙЛ_КЛЮЧЕЙ      файл ключей; по умолчанию secret.key рядом с программой\n"
    "  --json                 вывести итог одним объектом JSON; текст без -o передаётся\n"
    "                         внутри него как есть (с CR LF), length — число единиц UTF-16\n"
    "  --raw                  вывести текст на терминал как есть, с управляющими символами\n"
    "\n"
    "%s"
    "\n"
    "%s";

// encoding stays empty unless --encoding was given, which lets ParseReveal refuse it without -o
// and lets RevealText fall back to UTF-8.
struct RevealOptions {
  std::string picture;
  PasswordOptions password;
  std::string output;
  std::optional<TextEncoding> encoding;
  std::string keyFile;
  bool force = false;
  bool json = false;
  bool raw = false;
};

// With an empty message only the usage is printed; ParseReveal passes an empty message when
// OptionValue returns no value.
int UsageError(const std::string& message) {
  if (!message.empty()) PrintError(message);
  std::fputs(kRevealUsage, stderr);
  std::fputs("Подробнее: quarnel-cli reveal --help\n", stderr);
  return ExitUsage;
}

int ParseReveal(const Args& args, RevealOptions& o, bool& help) {
  // TakeSharedArgument handles the picture, password, force and json arguments through shared;
  // whatever it reports as Other falls through to the reveal-only options below.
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
    if (a == "--raw") {
      o.raw = true;
    } else if (a == "-o" || a == "--output" || a == "--encoding" || a == "--key") {
      // A null value means the option had no value after it.
      const std::string* value = OptionValue(args, i);
      if (!value) return UsageError("");
      if (a == "--encoding") {
        o.encoding = TextEncodingByName(*value);
        if (!o.encoding) return UsageError("Неизвестная кодировка: " + *value);
      } else if (a == "--key") {
        o.keyFile = *value;
      } else if (value->empty()) {
        return UsageError("Пустое имя файла для -o.");
      } else {
        o.output = *value;
      }
    } else {
      return UsageError("Неизвестный параметр: " + a);
    }
  }
  if (o.picture.empty()) return UsageError("Не указано изображение с секретом.");
  if (o.encoding && o.output.empty()) return UsageError("--encoding действует только вместе с -o.");
  // -o - writes the raw secret to stdout, so JSON on the same stream would mix with it.
  if (IsStandardOutput(o.output) && o.json)
    return UsageError("-o - и --json вместе не сочетаются: оба пишут в стандартный вывод.");
  // Raw bytes from -o - may hold control characters, so a terminal is refused; the text path with
  // --raw is the way to show them unescaped.
  if (IsStandardOutput(o.output) && ::isatty(STDOUT_FILENO))
    return UsageError("Стандартный вывод — терминал; секрет как есть туда не выводится. Перенаправьте его.");
  return ExitOk;
}

// Writes bytes to path (empty: standard output); a file there must not exist unless force.
int WriteOutput(const Text& path, const std::vector<uint8_t>& bytes, bool force) {
  // An empty path means standard output, so no existence or path check is made for it.
  if (!path.empty()) {
    if (const int code = CheckOutputPath(path); code != ExitOk) return code;
    struct stat st {};
    // lstat does not follow a symbolic link, so a link at the path counts as existing, even a
    // dangling one.
    if (!force && ::lstat(PathBytes(path).c_str(), &st) == 0) {
      PrintOutputExists(path);
      return ExitRefused;
    }
  }
  // An interrupt noticed by this point stops the command before any byte is written.
  if (Interrupted()) {
    PrintError(msg::Cancelled);
    return InterruptExitCode();
  }
  try {
    if (path.empty()) {
      // The bytes go straight to the descriptor with WriteAll, not through stdio.
      WriteAll(STDOUT_FILENO, bytes.data(), bytes.size(), "стандартный вывод");
    } else {
      WriteRevealedFile(path, bytes, force);
    }
  } catch (const FileError& e) {
    return FileErrorExit(e);
  }
  return ExitOk;
}

int PrintStdout(const std::string& s) {
  // fwrite's result is not checked here; fflush and ferror report a failed write, for example to a
  // closed pipe, instead.
  std::fwrite(s.data(), 1, s.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    PrintError(std::string("Не удалось вывести текст в стандартный вывод: ") + std::strerror(errno));
    return ExitIo;
  }
  return ExitOk;
}

// The stored text for a terminal or a pipe: CR LF becomes LF. For a terminal (visible) every other control
// character is shown as cat -v shows it, so a hidden text cannot move the cursor or retitle the window.
std::string TerminalText(const Text& text, bool visible) {
  // CR LF becomes LF in both modes; everything else is unchanged for a pipe or --raw.
  const Text lines = WithLf(text);
  if (!visible) return ToUtf8(lines);
  Text shown;
  shown.reserve(lines.size());
  for (const char16_t c : lines) {
    // C1 controls 0x80 to 0x9F are escaped as well as C0 controls and DEL; newline and tab pass
    // through.
    const bool c1 = c >= 0x80 && c < 0xA0;
    if (c == u'\n' || c == u'\t' || (c >= 0x20 && c != 0x7F && !c1)) {
      shown.push_back(c);
      continue;
    }
    if (c1) shown += u"M-";
    // Worked values: ESC 0x1B gives ^[ (0x1B + 0x40 = '['), CR 0x0D gives ^M, DEL 0x7F gives ^?,
    // and 0x9B gives M- then low 0x1B, so M-^[.
    const char16_t low = static_cast<char16_t>(c1 ? c - 0x80 : c);
    shown.push_back(u'^');
    shown.push_back(low == 0x7F ? u'?' : static_cast<char16_t>(low + 0x40));
  }
  return ToUtf8(shown);
}

int RevealText(const RevealOptions& o, const Text& text) {
  // length is the number of char16_t units, so a character outside the Basic Multilingual Plane
  // counts as 2.
  const std::string length = std::to_string(text.size());
  if (o.output.empty()) {
    if (o.json) {
      // In JSON the text is passed through ToUtf8 only, so CR LF stays as stored.
      return PrintStdout("{\"kind\": \"text\", \"length\": " + length + ", \"text\": " + JsonString(ToUtf8(text)) +
                         "}\n");
    }
    // Control characters are made visible only on a terminal and without --raw.
    const bool terminal = ::isatty(STDOUT_FILENO);
    std::string out = TerminalText(text, terminal && !o.raw);
    // A prompt glued to the last line helps nobody; a pipe gets the text unchanged.
    if (terminal && !out.empty() && out.back() != '\n') out.push_back('\n');
    return PrintStdout(out);
  }
  bool toStdout = false;
  // The picture's stem plus .txt is the name used when -o names a folder; toStdout is set for -o
  // -.
  const Text path = OutputPath(o.output, PictureStem(o.picture) + u".txt", toStdout);
  // Without --encoding the file is written as UTF-8.
  const int code = WriteOutput(path, EncodeText(text, o.encoding.value_or(TextEncoding::Utf8)), o.force);
  // After -o - nothing more is printed, so standard output holds only the secret's bytes.
  if (code != ExitOk || toStdout) return code;
  if (o.json) {
    return PrintStdout("{\"kind\": \"text\", \"length\": " + length + ", \"output\": " + JsonString(ToUtf8(path)) +
                       "}\n");
  }
  PrintError("Текст сохранён: " + ToUtf8(path));
  return ExitOk;
}

int RevealFile(const RevealOptions& o, const RevealResult& secret) {
  bool toStdout = false;
  // Without -o, the stored name is used as a path relative to the current folder, and OutputPath
  // is not consulted.
  const Text path = o.output.empty() ? secret.proposedName : OutputPath(o.output, secret.proposedName, toStdout);
  const int code = WriteOutput(path, secret.data, o.force);
  if (code != ExitOk || toStdout) return code;
  if (o.json) {
    return PrintStdout("{\"kind\": \"file\", \"name\": " + JsonString(ToUtf8(secret.proposedName)) + ", \"size\": " +
                       std::to_string(secret.data.size()) + ", \"output\": " + JsonString(ToUtf8(path)) + "}\n");
  }
  PrintError("Файл сохранён: " + ToUtf8(path));
  return ExitOk;
}

}  // namespace

int RunReveal(const Args& args) {
  RevealOptions o;
  bool help = false;
  if (const int code = ParseReveal(args, o, help); code != ExitOk) return code;
  if (help) {
    std::fputs(kRevealUsage, stdout);
    std::printf(kRevealHelp, kPasswordHelp, kExitCodeHelp);
    return ExitOk;
  }

  // The guard lasts until the command returns, covering the Interrupted() checks here and in
  // WriteOutput.
  InterruptGuard guard;
  Carrier carrier;
  if (const int code = LoadCarrier(o.picture, carrier); code != ExitOk) return code;
  // Without --key, DefaultKeyFilePath() decides which key file is used.
  const Text keyPath = o.keyFile.empty() ? DefaultKeyFilePath() : ArgPath(o.keyFile);
  // Asking for a password that cannot be used would only waste the user's time.
  if (!FileExists(keyPath)) {
    PrintError(msg::KeyFileMissing);
    return ExitRefused;
  }

  int code = ExitOk;
  // When ReadPassword returns nothing, it has put the exit code into code.
  const std::optional<Text> password = ReadPassword(o.password, code);
  if (!password) return code;

  KeyFile keys;
  Cryptor cryptor;
  // keys and cryptor are local objects handed to RevealSecret for this one call.
  const RevealResult secret = RevealSecret(true, carrier, *password, keyPath, keys, cryptor);
  if (secret.kind == RevealResult::Refused) {
    PrintError(secret.message);
    // Only the unreadable-key message maps to ExitIo; every other refusal message gives
    // ExitRefused.
    return secret.message == msg::KeyFileUnreadable ? ExitIo : ExitRefused;
  }
  // An interrupt during the password prompt or extraction ends here, before either writer runs.
  if (Interrupted()) {
    PrintError(msg::Cancelled);
    return InterruptExitCode();
  }
  // Any kind other than TextSecret is written as a file under the stored name.
  return secret.kind == RevealResult::TextSecret ? RevealText(o, secret.text) : RevealFile(o, secret);
}

}  // namespace quarnel::cli
