#include <cstdio>

#include "cli/commands.h"

namespace quarnel::cli {

int RunReveal(const Args&) {
  std::fputs("Команда reveal пока недоступна.\n", stderr);
  return ExitUsage;
}

}  // namespace quarnel::cli
