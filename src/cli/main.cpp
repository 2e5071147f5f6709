// quarnel-cli: the engine of the desktop program from the command line.
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "platform/file_io.h"
#include "settings/build_info.h"

namespace {

const char* const kUsage =
    "Использование: quarnel-cli КОМАНДА [ПАРАМЕТРЫ]\n"
    "\n"
    "Команды:\n"
    "  info ИЗОБРАЖЕНИЕ...    размер изображения и вместимость контейнера\n"
    "  hide ИЗОБРАЖЕНИЕ (--text ТЕКСТ | --text-file ФАЙЛ | --file ФАЙЛ) -o ВЫХОД ...\n"
    "                         спрятать текст или файл в JPEG-изображении\n"
    "  reveal ИЗОБРАЖЕНИЕ [-o ПУТЬ] ...\n"
    "                         извлечь секрет из изображения\n"
    "  keygen -o ФАЙЛ         создать новый файл ключей\n"
    "  keygen --install       создать личный файл ключей в ~/.config/quarnel\n"
    "  key                    какой файл ключей используется и общий ли он\n"
    "  --version              версия программы\n"
    "\n"
    "Подробнее: quarnel-cli КОМАНДА --help\n"
    "\n";

}  // namespace

namespace {

int Dispatch(const std::string& command, const quarnel::cli::Args& args) {
  using namespace quarnel::cli;
  if (command == "info") return RunInfo(args);
  if (command == "keygen") return RunKeygen(args);
  if (command == "hide") return RunHide(args);
  if (command == "reveal") return RunReveal(args);
  if (command == "key") return RunKey(args);
  std::fprintf(stderr, "Неизвестная команда: %s\n\n", command.c_str());
  std::fputs(kUsage, stderr);
  return ExitUsage;
}

}  // namespace

// Output still buffered is written now; an output that was lost (a full disk, a closed pipe) is an
// input/output error even when the command itself succeeded.
static int FinishStdout(int code) {
  // A command that failed has said why already.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return code;
  if (code != quarnel::cli::ExitOk) return code;
  std::fprintf(stderr, "Не удалось записать в стандартный вывод: %s\n", std::strerror(errno));
  return quarnel::cli::ExitIo;
}

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  using namespace quarnel::cli;
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    std::fputs(kExitCodeHelp, stderr);
    return ExitUsage;
  }
  const std::string command = argv[1];
  Args args(argv + 2, argv + argc);
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    std::fputs(kExitCodeHelp, stdout);
    return FinishStdout(ExitOk);
  }
  if (command == "--version") {
    std::printf("quarnel-cli %s\n", quarnel::ProgramVersion);
    return FinishStdout(ExitOk);
  }
  // Over a file-size limit a write then fails with its reason and the temporary file is removed,
  // instead of the process dying with the temporary left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  int code = ExitOk;
  try {
    code = Dispatch(command, args);
  } catch (const quarnel::FileError& e) {
    code = FileErrorExit(e);
  } catch (const std::exception& e) {
    // Whatever a command did not expect (no code-page converter, no memory) ends it with its reason.
    std::fprintf(stderr, "Ошибка: %s\n", e.what());
    code = ExitRefused;
  }
  return FinishStdout(code);
}
