/*
 * Decides which key file a command uses and where shipped files lie, using std::filesystem on the
 * program's Text strings, which are converted through UTF-8 at every boundary. FindKeyFile tries
 * the --key value, then the personal path that PersonalKeyPath builds from a KeyLookup snapshot of
 * the environment, then ShippedFilePath. CheckKeyFile then judges whichever path was chosen by
 * actually loading it.
 */
#include "payload/key_location.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "payload/key_file.h"
#include "settings/build_info.h"
#include "settings/settings.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

fs::path ToPath(const Text& text) { return fs::path(ToUtf8(text)); }
Text FromPath(const fs::path& path) { return FromUtf8(path.string()); }

// True when anything is at path, a broken symbolic link included.
bool Present(const fs::path& path) {
  std::error_code ec;
  // symlink_status, not status, so a dangling link still counts as present; any error reported in
  // ec makes the answer false.
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

Text EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and an empty one both give an empty Text, which PersonalKeyPath treats as
  // unknown.
  return value ? FromUtf8(value) : Text();
}

}  // namespace

Text ExecutableDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Where the link cannot be read, the empty folder makes ShippedFilePath build paths relative to
  // the working directory.
  if (ec) return Text();
  return FromPath(exe.parent_path());
}

Text ShippedFilePath(const Text& programDir, const Text& name) {
  const fs::path beside = ToPath(programDir) / ToPath(name);
  if (Present(beside)) return FromPath(beside);
  const fs::path installed =
      (ToPath(programDir) / ToPath(InstalledDataFromProgramDir) / ToPath(name)).lexically_normal();
  if (Present(installed)) return FromPath(installed);
  // When neither exists, a path is still returned rather than an empty Text.
  return FromPath(beside);
}

KeyLookup KeyLookupFromEnvironment(const Text& programDir, const Text& option) {
  return KeyLookup{option, EnvironmentText("XDG_CONFIG_HOME"), EnvironmentText("HOME"), programDir};
}

Text PersonalKeyPath(const KeyLookup& lookup) {
  fs::path configHome = ToPath(lookup.configHome);
  // A relative $XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
  if (configHome.empty() || configHome.is_relative()) {
    if (lookup.home.empty()) return Text();
    // Example: HOME=/home/u and XDG_CONFIG_HOME=cfg give /home/u/.config/quarnel/secret.key.
    configHome = ToPath(lookup.home) / ".config";
  }
  return FromPath(configHome / ToPath(PersonalFolderName) / ToPath(KeyFileName));
}

KeyLocation FindKeyFile(const KeyLookup& lookup) {
  // --key wins even when nothing exists at that path; whoever loads it reports the fault.
  if (!lookup.option.empty()) return {lookup.option, KeySource::Option};
  const Text personal = PersonalKeyPath(lookup);
  if (!personal.empty() && Present(ToPath(personal))) return {personal, KeySource::Personal};
  return {ShippedFilePath(lookup.programDir, KeyFileName), KeySource::Shipped};
}

KeyState CheckKeyFile(const Text& path) {
  // Missing is decided before loading; every failing Load code, including a bad checksum, a short
  // read or the size limit, becomes Damaged.
  if (!FileExists(path)) return KeyState::Missing;
  KeyFile keys;
  return keys.Load(path, KeyFilePassPhrase) == KeyFileLoaded ? KeyState::Ready : KeyState::Damaged;
}

}  // namespace quarnel
