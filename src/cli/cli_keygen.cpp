// quarnel-cli keygen: a new private key file, to be handed to the other side privately.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "cli/cli_common.h"
#include "cli/cli_key.h"
#include "cli/commands.h"
#include "payload/keygen.h"
#include "platform/file_io.h"

namespace quarnel::cli {

namespace {

const char* const kKeygenHelp =
    "Использование: quarnel-cli keygen (-o ФАЙЛ | --install) [--rings N] [--force]\n"
    "\n"
    "Создаёт новый файл ключей со случайными кольцами из системного криптографического\n"
    "источника. Передайте его собеседнику лично: без этого файла спрятанное с ним не\n"
    "извлечь. Собеседник кладёт его в ~/.config/quarnel/secret.key.\n"
    "\n"
    "  -o, --output ФАЙЛ   куда записать файл ключей (права 0600)\n"
    "  --install           записать личный файл ключей $XDG_CONFIG_HOME/quarnel/secret.key\n"
    "                      (по умолчанию ~/.config/quarnel/secret.key, папка с правами 0700);\n"
    "                      программа и команды будут использовать его вместо общего\n"
    "  --rings N           число колец, от 1 до %u (по умолчанию 16); длины колец —\n"
    "                      разные простые числа от 250 до 1000\n"
    "  --force             заменить существующий файл\n"
    "\n"
    "%s";

struct KeygenOptions {
  std::string output;
  bool force = false;
  bool install = false;
  bool help = false;
  KeyGenOptions key;
};

// Reads the command's arguments; returns the exit code of a usage error.
int ParseKeygen(const Args& args, KeygenOptions& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
      return ExitOk;
    }
    if (a == "--force") {
      o.force = true;
    } else if (a == "--install") {
      o.install = true;
    } else if (a == "-o" || a == "--output" || a == "--rings") {
      if (i + 1 >= args.size()) {
        PrintError("Не указано значение параметра " + a);
        return ExitUsage;
      }
      const std::string& value = args[++i];
      if (a == "--rings") {
        long rings = 0;
        const uint32_t limit = KeyGenRingLimit(o.key);
        if (!ParseInt(value, 1, limit, rings)) {
          PrintError("Число колец должно быть от 1 до " + std::to_string(limit) + ": " + value);
          return ExitUsage;
        }
        o.key.rings = static_cast<uint32_t>(rings);
      } else {
        o.output = value;
      }
    } else {
      PrintError("Неизвестный параметр: " + a);
      return ExitUsage;
    }
  }
  if (o.install && !o.output.empty()) {
    PrintError("Укажите либо -o, либо --install.");
    return ExitUsage;
  }
  return ExitOk;
}

// Where the key goes: -o's file, or the personal key file with its private folder made. Refused when
// it exists (without --force) or cannot be written.
int ResolveKeyOutput(KeygenOptions& o, Text& path) {
  if (o.install) {
    const Text personal = PersonalKeyFileForInstall();
    if (personal.empty()) return ExitUsage;
    o.output = ToUtf8(personal);
  }
  if (o.output.empty()) {
    std::fprintf(stderr, kKeygenHelp, KeyGenRingLimit(o.key), kExitCodeHelp);
    return ExitUsage;
  }
  if (o.output == "-") {
    // A key belongs in a file only its owner can read, never in a pipe or on a screen.
    PrintError("Файл ключей не выводится на стандартный вывод: укажите имя файла (./- для файла \"-\").");
    return ExitUsage;
  }
  path = ArgPath(o.output);
  if (o.install) {
    // The private folder is made first so that the checks below see where the key will go.
    const std::string failure = PreparePersonalKeyFolder(path);
    if (!failure.empty()) {
      PrintError(failure);
      return ExitIo;
    }
  }
  if (const int code = CheckOutputPath(path); code != ExitOk) return code;
  if (!o.force && FileExists(path)) {
    PrintOutputExists(path);
    return ExitRefused;
  }
  return ExitOk;
}

}  // namespace

int RunKeygen(const Args& args) {
  KeygenOptions o;
  if (const int code = ParseKeygen(args, o); code != ExitOk) return code;
  if (o.help) {
    std::printf(kKeygenHelp, KeyGenRingLimit(KeyGenOptions{}), kExitCodeHelp);
    return ExitOk;
  }
  Text path;
  if (const int code = ResolveKeyOutput(o, path); code != ExitOk) return code;

  std::vector<uint8_t> bytes;
  try {
    bytes = GenerateKeyFile(o.key);
  } catch (const std::invalid_argument& e) {
    PrintError(e.what());
    return ExitUsage;
  } catch (const std::exception& e) {
    PrintError(e.what());
    return ExitIo;
  }
  try {
    WriteFileAtomically(path, bytes.data(), bytes.size(), WriteOptions{o.force, 0600});
  } catch (const FileError& e) {
    return FileErrorExit(e);
  }
  std::printf("Файл ключей создан: %s (колец: %u)\n", ToUtf8(path).c_str(), o.key.rings);
  if (o.install)
    std::puts(
        "Теперь программа и команды используют этот личный ключ вместо общего.\n"
        "Передайте его копию собеседнику лично; он кладёт её в ~/.config/quarnel/secret.key.");
  return ExitOk;
}

}  // namespace quarnel::cli
