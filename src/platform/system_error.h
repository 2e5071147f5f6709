// The system's reasons in the program's Russian, with the system's own text after them in parentheses.
#pragma once

#include <string>

namespace quarnel {

// For an errno value: "нет доступа (Permission denied)".
std::string SystemErrorText(int err);

}  // namespace quarnel
