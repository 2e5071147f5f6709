// Entry of the desktop program: quarnel [FILE], quarnel --version, quarnel --help.
#include "ui/program_arguments.h"
#include "ui/startup.h"

int main(int argc, char** argv) {
  const int answered = quarnel::AnswerOnConsole(quarnel::ConsoleOnlyArguments(argc, argv));
  if (answered >= 0) return answered;
  return quarnel::RunProgram(argc, argv);
}
