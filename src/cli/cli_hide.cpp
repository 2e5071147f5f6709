#include <cstdio>

#include "cli/commands.h"

namespace quarnel::cli {

int RunHide(const Args&) {
  std::fputs("Команда hide пока недоступна.\n", stderr);
  return ExitUsage;
}

}  // namespace quarnel::cli
