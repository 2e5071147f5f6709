// The desktop program's command line: quarnel [FILE], quarnel --version, quarnel --help.
#pragma once

#include <QString>
#include <QStringList>

namespace quarnel {

struct ProgramArguments {
  enum class Action { Run, Version, Help, Error };
  Action action = Action::Run;
  QString file;     // Run: the file to open, empty for none
  QString message;  // Error: what is wrong, for standard error
};

// Reads the arguments after the program's name (Qt's own options already taken out). "--" ends the
// options, so a file may start with '-'.
ProgramArguments ParseProgramArguments(const QStringList& arguments);

// The text printed for --version and --help.
QString VersionText();
QString UsageText();

// --version and --help are answered before any window, so they work without a display: the first of them
// among argv's options (before "--"), or nothing.
ProgramArguments ConsoleOnlyArguments(int argc, char** argv);

// Prints the version, the usage or the error on the console and returns the exit code (0, or 2 for an
// error); -1 for Run, which prints nothing.
int AnswerOnConsole(const ProgramArguments& arguments);

}  // namespace quarnel
