// Which key file a command uses: one named with --key, else the user's personal one, else the shipped one;
// and where the files shipped with the program (key file, help) lie, in a build tree and installed.
#pragma once

#include "platform/text.h"

namespace quarnel {

// Folder of the running executable (from /proc/self/exe), without a trailing separator; empty if unknown.
Text ExecutableDir();

// A file shipped with the program: beside the executable when there (a build tree), else in the installed
// data folder relative to it (bin/../share/quarnel); the path beside the executable when neither exists.
Text ShippedFilePath(const Text& programDir, const Text& name);

enum class KeySource { Option, Personal, Shipped };

// What the lookup depends on; KeyLookupFromEnvironment fills it for the running program.
struct KeyLookup {
  Text option;      // --key; empty when not given
  Text configHome;  // $XDG_CONFIG_HOME; empty or relative means <home>/.config
  Text home;        // $HOME
  Text programDir;  // folder of the executable, for the shipped key
};

struct KeyLocation {
  Text path;
  KeySource source = KeySource::Shipped;
  bool Shared() const { return source == KeySource::Shipped; }
};

// The running program's lookup: $XDG_CONFIG_HOME and $HOME, the given folder and --key value.
KeyLookup KeyLookupFromEnvironment(const Text& programDir, const Text& option = Text());

// <config home>/quarnel/secret.key; empty when neither a config home nor a home folder is known.
Text PersonalKeyPath(const KeyLookup& lookup);

// --key when given; else the personal key when anything at all is at its path (a damaged file, a broken
// link or a folder too, so that its fault is reported instead of being covered by the shared key);
// else the shipped key.
KeyLocation FindKeyFile(const KeyLookup& lookup);

enum class KeyState { Ready, Missing, Damaged };

// Whether the key file at path loads with KeyFilePassPhrase; for reports, the commands load it themselves.
KeyState CheckKeyFile(const Text& path);

}  // namespace quarnel
