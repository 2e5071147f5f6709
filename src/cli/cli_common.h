// Pieces that hide and reveal share: the key file's place, passwords, Ctrl-C and the carrier load.
#pragma once

#include <optional>
#include <string>

#include "carrier/jpeg_steg.h"
#include "cli/commands.h"
#include "picture/text.h"

namespace quarnel::cli {

// The key file without --key: the personal one when present, else the one shipped with the program.
Text DefaultKeyFilePath();

enum class PasswordSource { Terminal, File, Stdin, None };

struct PasswordOptions {
  PasswordSource source = PasswordSource::Terminal;
  std::string file;  // PasswordSource::File
};

// The help lines that describe the password options.
extern const char* const kPasswordHelp;

// Handles a password option at args[i] (moving i past its value). Returns ExitOk when one was taken,
// -1 when args[i] is no password option, ExitUsage (message printed) for a missing value or a second one.
int TakePasswordOption(const Args& args, size_t& i, PasswordOptions& options, bool& seen);

// The arguments hide and reveal share: the picture operand, "--", --help, --force, --json and the
// password options. The fields are the command's own; the two flags carry the parse's state.
struct SharedArgs {
  std::string& picture;
  PasswordOptions& password;
  bool& force;
  bool& json;
  bool onlyOperands = false;  // after "--"
  bool passwordSeen = false;
};

enum class SharedArg { Taken, Help, Other, Error };

// Handles args[i] when it is a shared argument (moving i past a value). Error: error holds the message,
// or is empty when one was printed already. Other: args[i] is the command's own option.
SharedArg TakeSharedArgument(const Args& args, size_t& i, SharedArgs& shared, std::string& error);

// Reads the password from the chosen source. Returns the exit code on failure (message printed):
// ExitUsage without a terminal, ExitIo for an unreadable file or stream, ExitCancelled on Ctrl-C.
std::optional<Text> ReadPassword(const PasswordOptions& options, int& exitCode);

// While alive, SIGINT and SIGTERM only raise a flag that Interrupted() reports; the old handlers
// come back when it ends.
class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
};
// True once SIGINT or SIGTERM arrived under an InterruptGuard.
bool Interrupted();

// Loads the picture file into carrier. Returns ExitOk, or ExitRefused with the message printed.
int LoadCarrier(const std::string& path, JPEG_STEG& carrier);

// The value after option args[i] (i moves onto it); nullptr, message printed, when there is none.
const std::string* OptionValue(const Args& args, size_t& i);

// Message for an output that exists and is kept because --force was not given.
void PrintOutputExists(const Text& path);

}  // namespace quarnel::cli
