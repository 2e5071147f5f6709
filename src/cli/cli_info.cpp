#include <cstdio>

#include "cli/commands.h"

namespace quarnel::cli {

int RunInfo(const Args&) {
  std::fputs("Команда info пока недоступна.\n", stderr);
  return ExitUsage;
}

}  // namespace quarnel::cli
