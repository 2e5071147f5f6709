// quarnel-cli: the engine of the desktop program from the command line.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "cli/commands.h"
#include "picture/file_io.h"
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
    "\n"
    "Коды завершения: 0 успех; 1 данные отклонены (в том числе неверный пароль);\n"
    "2 ошибка в командной строке; 3 превышен лимит итераций; 4 ошибка ввода-вывода;\n"
    "130 прервано (Ctrl-C).\n";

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

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  using namespace quarnel::cli;
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return ExitUsage;
  }
  const std::string command = argv[1];
  Args args(argv + 2, argv + argc);
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return ExitOk;
  }
  if (command == "--version") {
    std::printf("quarnel-cli %s\n", quarnel::ProgramVersion);
    return ExitOk;
  }
  try {
    return Dispatch(command, args);
  } catch (const quarnel::FileError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return ExitIo;
  } catch (const std::exception& e) {
    // Whatever a command did not expect (no code-page converter, no memory) ends it with its reason.
    std::fprintf(stderr, "Ошибка: %s\n", e.what());
    return ExitRefused;
  }
}
