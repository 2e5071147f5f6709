// Sub-commands of quarnel-cli. Each takes the arguments after its name and returns the exit code.
#pragma once

#include <string>
#include <vector>

namespace quarnel::cli {

// Exit codes shared by every sub-command.
enum ExitCode : int {
  ExitOk = 0,
  ExitRefused = 1,     // the input was refused (the command's messages, a wrong password)
  ExitUsage = 2,       // the command line is wrong
  ExitLimit = 3,       // hiding reached the iteration limit
  ExitIo = 4,          // a file could not be read or written
  ExitCancelled = 130, // cancelled with Ctrl-C (128 + SIGINT, as shells report it)
};

using Args = std::vector<std::string>;

int RunInfo(const Args& args);
int RunKeygen(const Args& args);
int RunHide(const Args& args);
int RunReveal(const Args& args);
int RunKey(const Args& args);

}  // namespace quarnel::cli
