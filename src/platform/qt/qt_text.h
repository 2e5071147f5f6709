// Conversions between the engine's UTF-16 text and QString (both UTF-16: code units are kept as they are).
#pragma once

#include <QString>

#include "platform/text.h"

namespace quarnel {

inline QString ToQString(const Text& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline Text ToText(const QString& text) {
  return Text(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

}  // namespace quarnel
