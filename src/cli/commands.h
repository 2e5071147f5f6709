// Sub-commands of quarnel-cli. Each takes the arguments after its name and returns the exit code.
#pragma once

#include <string>
#include <vector>

namespace quarnel::cli {

// Exit codes shared by every sub-command; kExitCodeHelp describes them to the user.
enum ExitCode : int {
  ExitOk = 0,
  ExitRefused = 1,       // the input was refused (the command's messages, a wrong password, an output
                         // that exists or is no regular file)
  ExitUsage = 2,         // the command line is wrong, or there is no way to get a password
  ExitLimit = 3,         // hiding reached the iteration limit
  ExitIo = 4,            // a file, standard input or standard output could not be read or written
  ExitCancelled = 130,   // cancelled with Ctrl-C (128 + SIGINT, as shells report it)
  ExitTerminated = 143,  // ended by SIGTERM (128 + SIGTERM)
};

// The table of exit codes as --help and the usage text show it.
extern const char* const kExitCodeHelp;

using Args = std::vector<std::string>;

int RunInfo(const Args& args);
int RunKeygen(const Args& args);
int RunHide(const Args& args);
int RunReveal(const Args& args);
int RunKey(const Args& args);

}  // namespace quarnel::cli
