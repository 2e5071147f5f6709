// quarnel-cli's side of the personal key file: its folder for keygen --install.
#pragma once

#include <string>

#include "platform/text.h"

namespace quarnel::cli {

// The personal key file's path for keygen --install; empty, message printed, when no home is known.
Text PersonalKeyFileForInstall();

// Creates the folders up to keyPath's folder and leaves that folder readable by its owner alone (0700).
// Returns an empty string, or the reason it could not.
std::string PreparePersonalKeyFolder(const Text& keyPath);

}  // namespace quarnel::cli
