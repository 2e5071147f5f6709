/*
 * Turns the command line into a ProgramArguments value and answers the cases that need no window
 * on the console. ParseProgramArguments walks the list once and returns at the first option or
 * error. ConsoleOnlyArguments scans raw argv for --version or --help one argument at a time.
 * AnswerOnConsole maps the result to printed text and an exit code.
 */
#include "ui/program_arguments.h"

#include <cstdio>

#include "settings/build_info.h"

namespace quarnel {

ProgramArguments ParseProgramArguments(const QStringList& arguments) {
  ProgramArguments result;
  bool onlyFiles = false;
  for (const QString& argument : arguments) {
    // After "--", every argument, even "-x" or "--version", falls through to the file branches.
    if (!onlyFiles && argument == QLatin1String("--")) {
      onlyFiles = true;
    } else if (!onlyFiles && argument == QLatin1String("--version")) {
      return {ProgramArguments::Action::Version, {}, {}};
    } else if (!onlyFiles && (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
      return {ProgramArguments::Action::Help, {}, {}};
    } else if (!onlyFiles && argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-")) {
      return {ProgramArguments::Action::Error, {}, QStringLiteral("Неизвестный параметр: ") + argument};
    } else if (!result.file.isEmpty()) {
      return {ProgramArguments::Action::Error, {}, QStringLiteral("Можно открыть только один файл.")};
    } else if (argument.isEmpty()) {
      return {ProgramArguments::Action::Error, {}, QStringLiteral("Пустое имя файла.")};
    } else {
      result.file = argument;
    }
  }
  return result;
}

ProgramArguments ConsoleOnlyArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const QString argument = QString::fromLocal8Bit(argv[i]);
    if (argument == QLatin1String("--")) break;
    // Each argument is parsed alone, so a file name or an unknown option never stops the scan;
    // only Version or Help ends it, and errors are left to the full parse once the application
    // object exists.
    const ProgramArguments parsed = ParseProgramArguments({argument});
    if (parsed.action == ProgramArguments::Action::Version || parsed.action == ProgramArguments::Action::Help)
      return parsed;
  }
  return {};
}

QString VersionText() { return QStringLiteral("quarnel ") + QString::fromLatin1(ProgramVersion); }

QString UsageText() {
  return QStringLiteral(
      "Использование: quarnel [ФАЙЛ]\n"
      "\n"
      "Изображение JPEG открывается в окне извлечения секрета, другое изображение — в окне\n"
      "добавления секрета как исходное, любой другой файл — там же как файл данных.\n"
      "\n"
      "  --version   версия программы\n"
      "  --help      эта справка\n");
}

int AnswerOnConsole(const ProgramArguments& arguments) {
  switch (arguments.action) {
    case ProgramArguments::Action::Run:
      // -1 tells the caller to go on and start the windows.
      return -1;
    case ProgramArguments::Action::Version:
      std::printf("%s\n", VersionText().toUtf8().constData());
      return 0;
    case ProgramArguments::Action::Help:
      std::fputs(UsageText().toUtf8().constData(), stdout);
      return 0;
    case ProgramArguments::Action::Error:
      break;
  }
  // Error leaves the switch and reaches this line: the message, a blank line and the usage go to
  // standard error, and the exit code is 2.
  std::fprintf(stderr, "%s\n\n%s", arguments.message.toUtf8().constData(), UsageText().toUtf8().constData());
  return 2;
}

}  // namespace quarnel
