#include <cstdio>

#include "cli/commands.h"

namespace quarnel::cli {

int RunKeygen(const Args&) {
  std::fputs("Команда keygen пока недоступна.\n", stderr);
  return ExitUsage;
}

}  // namespace quarnel::cli
