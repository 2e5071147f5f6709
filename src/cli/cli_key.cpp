// quarnel-cli key: which key file the commands use, whether it is the shared one, and whether it loads.
#include "cli/cli_key.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "payload/key_location.h"

namespace quarnel::cli {

namespace {

// Help text for the key command.
const char* const kKeyHelp =
    "Использование: quarnel-cli key [--key ФАЙЛ_КЛЮЧЕЙ]\n"
    "\n"
    "Показывает, какой файл ключей используют команды hide и reveal, общий ли он,\n"
    "и читается ли он. Порядок поиска: --key; личный файл\n"
    "$XDG_CONFIG_HOME/quarnel/secret.key (по умолчанию ~/.config/quarnel/secret.key),\n"
    "если он есть; общий файл, поставляемый с программой.\n"
    "Личный файл создаёт команда quarnel-cli keygen --install.\n";

// Shipped falls out of the switch to the shared-key text after it, so any value not listed also
// gets that text.
const char* SourceText(KeySource source) {
  switch (source) {
    case KeySource::Option:
      return "указан параметром --key";
    case KeySource::Personal:
      return "личный";
    case KeySource::Shipped:
      break;
  }
  return "общий, поставляется с программой и одинаков у всех (quarnel-cli keygen --install создаст личный)";
}

// Damaged falls through to the final return, which any unlisted state also reaches.
const char* StateText(KeyState state) {
  switch (state) {
    case KeyState::Ready:
      return "в порядке";
    case KeyState::Missing:
      return "отсутствует";
    case KeyState::Damaged:
      break;
  }
  return "повреждён";
}

}  // namespace

Text PersonalKeyFileForInstall() {
  // An empty Text goes where RunKey passes ExecutableDir(); only the personal path is wanted here.
  const Text path = PersonalKeyPath(KeyLookupFromEnvironment(Text()));
  if (path.empty()) PrintError("Не задана ни переменная XDG_CONFIG_HOME, ни HOME: некуда установить ключ.");
  return path;
}

std::string PreparePersonalKeyFolder(const Text& keyPath) {
  namespace fs = std::filesystem;
  // For example, ~/.config/quarnel/secret.key gives the folder ~/.config/quarnel.
  const fs::path folder = fs::path(ToUtf8(keyPath)).parent_path();
  // Folders made on the way are private too, as the base directory rules ask of a new config home.
  const mode_t old = ::umask(077);
  std::error_code ec;
  fs::create_directories(folder, ec);
  ::umask(old);
  if (ec) return "Не удалось создать папку " + folder.string() + ": " + ec.message();
  // chmod is still needed because create_directories leaves an existing folder's rights alone, so
  // a folder that already exists with wider rights is narrowed to 0700 as well.
  if (::chmod(folder.c_str(), 0700) != 0)
    return "Не удалось закрыть папку " + folder.string() + ": " + std::strerror(errno);
  return std::string();
}

int RunKey(const Args& args) {
  std::string option;
  // Only help and --key followed by a value are accepted; a later --key replaces an earlier one.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      std::fputs(kKeyHelp, stdout);
      return ExitOk;
    }
    if (args[i] == "--key" && i + 1 < args.size()) {
      option = args[++i];
    } else {
      PrintError(args[i] == "--key" ? "Параметру --key нужно значение." : "Неизвестный параметр: " + args[i]);
      return ExitUsage;
    }
  }
  // An empty option string is passed as is when no --key was given.
  const KeyLocation key = FindKeyFile(KeyLookupFromEnvironment(ExecutableDir(), FromUtf8(option)));
  const KeyState state = CheckKeyFile(key.path);
  std::printf("Файл ключей: %s\nИсточник: %s\nСостояние: %s\n", ToUtf8(key.path).c_str(), SourceText(key.source),
              StateText(state));
  // The three lines are printed even for a missing or damaged file; only the exit code tells a
  // script that the key cannot be used.
  return state == KeyState::Ready ? ExitOk : ExitRefused;
}

}  // namespace quarnel::cli
