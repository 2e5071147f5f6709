// Pieces the sub-commands share: messages, JSON text and numbers; the key file's place, passwords, Ctrl-C,
// decoding of what the user gives, picture loads and output paths.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "carrier/carrier.h"
#include "cli/commands.h"
#include "platform/bitmap.h"
#include "platform/file_io.h"
#include "platform/text.h"

namespace quarnel::cli {

// s as a JSON string literal, quotes included.
std::string JsonString(std::string_view s);
// Prints a UTF-16 message and a line feed on standard error.
void PrintError(const Text& message);
void PrintError(std::string_view message);
// Parses a whole decimal number in [lo, hi]; false when it is not one.
bool ParseInt(const std::string& s, long lo, long hi, long& out);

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
// ExitUsage without a terminal, ExitIo for an unreadable file or stream, ExitRefused for bytes that are
// no text (see DecodeInput), the interrupt's code on Ctrl-C or SIGTERM.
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
// The exit code for the interrupt that arrived: ExitCancelled for SIGINT, ExitTerminated for SIGTERM.
int InterruptExitCode();

// Bytes the user typed or a file holds, as text: UTF-8; or, when they are not and the locale's
// character set is a legacy 8-bit one (KOI8-R, CP1251), that character set. nullopt, message printed
// naming what, when neither reads them.
std::optional<Text> DecodeInput(std::string_view bytes, const std::string& what);

// A path from the command line, its bytes kept whatever they are (see PathFromBytes).
inline Text ArgPath(const std::string& arg) { return PathFromBytes(arg); }

// Prints a file error and returns its exit code: ExitRefused for an existing or non-regular target or a
// file that changed while read, ExitIo otherwise.
int FileErrorExit(const FileError& e);

// Loads a picture file, telling the user when a JPEG was cut short. Returns ExitOk; or, message printed,
// ExitIo when the file cannot be opened or read, ExitRefused when its format is unknown or broken.
int LoadPicture(const std::string& path, Bitmap& picture);
// LoadPicture into carrier.
int LoadCarrier(const std::string& path, Carrier& carrier);

// True for "-" and for names of standard output itself (/dev/stdout, /dev/fd/1).
bool IsStandardOutput(const std::string& given);
// Where an output goes. given "-" (or a name of standard output such as /dev/stdout) is standard output; a given name
// that ends in "/" or names a folder gets defaultName inside it. toStdout tells which.
Text OutputPath(const std::string& given, const Text& defaultName, bool& toStdout);
// The picture's file name without its extension, for default output names.
Text PictureStem(const std::string& picture);
// Checks an output path before the work: its folder exists and the path is no folder, device or pipe.
// Returns ExitOk, or the exit code with the message printed.
int CheckOutputPath(const Text& path);

// The value after option args[i] (i moves onto it); nullptr, message printed, when there is none.
const std::string* OptionValue(const Args& args, size_t& i);

// Message for an output that exists and is kept because --force was not given.
void PrintOutputExists(const Text& path);

}  // namespace quarnel::cli
