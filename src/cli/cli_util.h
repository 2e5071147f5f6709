// Small pieces the sub-commands share: JSON text, option parsing, messages on standard error.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "picture/text.h"

namespace quarnel::cli {

// s as a JSON string literal, quotes included.
std::string JsonString(std::string_view s);
// Prints a UTF-16 message and a line feed on standard error.
void PrintError(const Text& message);
void PrintError(std::string_view message);
// Parses a whole decimal number in [lo, hi]; false when it is not one.
bool ParseInt(const std::string& s, long lo, long hi, long& out);

}  // namespace quarnel::cli
