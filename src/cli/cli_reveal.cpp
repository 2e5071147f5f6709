// quarnel-cli reveal: the extract-secret dialog's command; the text goes to stdout or a file, a hidden
// file under its stored name.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "carrier/jpeg_steg.h"
#include "cli/cli_common.h"
#include "cli/cli_util.h"
#include "cli/commands.h"
#include "payload/messages.h"
#include "payload/reveal_command.h"
#include "payload/text_encoding.h"
#include "picture/file_io.h"

namespace quarnel::cli {

namespace {

const char* const kRevealUsage =
    "Использование: quarnel-cli reveal ИЗОБРАЖЕНИЕ [--no-password | --password-file ФАЙЛ |\n"
    "                 --password-stdin] [-o ПУТЬ] [--encoding КОДИРОВКА] [--force]\n"
    "                 [--key ФАЙЛ_КЛЮЧЕЙ] [--json]\n";

const char* const kRevealHelp =
    "\n"
    "Извлекает секрет, спрятанный командой hide (или программой в окне).\n"
    "\n"
    "Спрятанный текст без -o выводится в стандартный вывод в UTF-8; переводы строк\n"
    "CR LF заменяются на LF, а на терминале в конце добавляется перевод строки.\n"
    "С -o текст сохраняется в файл как есть (с CR LF) в выбранной кодировке с её\n"
    "меткой порядка байтов.\n"
    "Спрятанный файл сохраняется по пути -o (если это папка — в неё) или под своим\n"
    "сохранённым именем в текущей папке.\n"
    "\n"
    "Параметры:\n"
    "  -o ПУТЬ                куда сохранить текст или файл\n"
    "  --encoding КОДИРОВКА   кодировка текста для -o: ansi, ascii, utf16le, utf16be,\n"
    "                         utf8 (по умолчанию), utf7\n"
    "  --force                заменить существующий файл\n"
    "  --key ФАЙЛ_КЛЮЧЕЙ      файл ключей; по умолчанию secret.key рядом с программой\n"
    "  --json                 вывести итог одним объектом JSON; текст без -o передаётся\n"
    "                         внутри него как есть (с CR LF), length — число единиц UTF-16\n"
    "\n"
    "%s"
    "\n"
    "Коды завершения:\n"
    "  0    секрет извлечён\n"
    "  1    неверный ключ или пароль, нет секрета, нет файла ключей,\n"
    "       файл уже существует\n"
    "  2    ошибка в командной строке или нет способа получить пароль\n"
    "  4    ошибка чтения или записи файла\n"
    "  130  прервано (Ctrl-C)\n";

struct RevealOptions {
  std::string picture;
  PasswordOptions password;
  std::string output;
  std::optional<TextEncoding> encoding;
  std::string keyFile;
  bool force = false;
  bool json = false;
};

int UsageError(const std::string& message) {
  if (!message.empty()) PrintError(message);
  std::fputs(kRevealUsage, stderr);
  std::fputs("Подробнее: quarnel-cli reveal --help\n", stderr);
  return ExitUsage;
}

int ParseReveal(const Args& args, RevealOptions& o, bool& help) {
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
    if (a == "-o" || a == "--output" || a == "--encoding" || a == "--key") {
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
  return ExitOk;
}

bool PathTaken(const Text& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(ToUtf8(path)), ec);
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::path(path), ec);
}

// Writes bytes to a file that must not exist unless force. Returns the exit code.
int WriteOutput(const Text& path, const std::vector<uint8_t>& bytes, bool force) {
  if (!force && PathTaken(path)) {
    PrintOutputExists(path);
    return ExitRefused;
  }
  if (Interrupted()) {
    PrintError("Отменено.");
    return ExitCancelled;
  }
  try {
    WriteRevealedFile(path, bytes, force);
  } catch (const FileError& e) {
    PrintError(e.what());
    return ExitIo;
  }
  return ExitOk;
}

int PrintStdout(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    PrintError("Не удалось вывести текст в стандартный вывод.");
    return ExitIo;
  }
  return ExitOk;
}

// The stored text for a terminal or a pipe: CR LF becomes LF.
std::string TerminalText(const Text& text) {
  std::string utf8 = ToUtf8(text);
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
    out.push_back(utf8[i]);
  }
  return out;
}

int RevealText(const RevealOptions& o, const Text& text) {
  const std::string length = std::to_string(text.size());
  if (o.output.empty()) {
    if (o.json) {
      return PrintStdout("{\"kind\": \"text\", \"length\": " + length + ", \"text\": " +
                         JsonString(ToUtf8(text)) + "}\n");
    }
    std::string out = TerminalText(text);
    // A prompt glued to the last line helps nobody; a pipe gets the text unchanged.
    if (::isatty(STDOUT_FILENO) && !out.empty() && out.back() != '\n') out.push_back('\n');
    return PrintStdout(out);
  }
  const Text path = FromUtf8(o.output);
  const int code = WriteOutput(path, EncodeText(text, o.encoding.value_or(TextEncoding::Utf8)), o.force);
  if (code != ExitOk) return code;
  if (o.json) {
    return PrintStdout("{\"kind\": \"text\", \"length\": " + length + ", \"output\": " +
                       JsonString(o.output) + "}\n");
  }
  PrintError("Текст сохранён: " + o.output);
  return ExitOk;
}

int RevealFile(const RevealOptions& o, const RevealResult& secret) {
  Text path;
  if (o.output.empty()) {
    path = secret.proposedName;
  } else if (IsFolder(o.output)) {
    path = FromUtf8(o.output) + u"/" + secret.proposedName;
  } else {
    path = FromUtf8(o.output);
  }
  const int code = WriteOutput(path, secret.data, o.force);
  if (code != ExitOk) return code;
  if (o.json) {
    return PrintStdout("{\"kind\": \"file\", \"name\": " + JsonString(ToUtf8(secret.proposedName)) +
                       ", \"size\": " + std::to_string(secret.data.size()) +
                       ", \"output\": " + JsonString(ToUtf8(path)) + "}\n");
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
    std::printf(kRevealHelp, kPasswordHelp);
    return ExitOk;
  }

  InterruptGuard guard;
  JPEG_STEG carrier;
  if (const int code = LoadCarrier(o.picture, carrier); code != ExitOk) return code;
  const Text keyPath = o.keyFile.empty() ? DefaultKeyFilePath() : FromUtf8(o.keyFile);
  // Asking for a password that cannot be used would only waste the user's time.
  if (!FileExists(keyPath)) {
    PrintError(msg::KeyFileMissing);
    return ExitRefused;
  }

  int code = ExitOk;
  const std::optional<Text> password = ReadPassword(o.password, code);
  if (!password) return code;

  KeyFile keys;
  Cryptor cryptor;
  const RevealResult secret = RevealSecret(true, carrier, *password, keyPath, keys, cryptor);
  if (secret.kind == RevealResult::Refused) {
    PrintError(secret.message);
    return ExitRefused;
  }
  if (Interrupted()) {
    PrintError("Отменено.");
    return ExitCancelled;
  }
  return secret.kind == RevealResult::TextSecret ? RevealText(o, secret.text) : RevealFile(o, secret);
}

}  // namespace quarnel::cli
